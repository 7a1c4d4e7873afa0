// Appends a scanned section to the new output: from memory, or from its temporary file in
// ranges that the operating system copies, with the deferred STATE records written between.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/capsule_pieces.h"
#include "rewriter/scan_context.h"

// Appends `length` bytes of `from`, starting at `offset`, to `to`: the system copies what it
// can (fileHooks.copyRange), the program the rest, by read and write from where the system
// stopped. Sets `to.failed` when they could not all be copied.
void copyFileRange(FILE* from, uint64_t offset, uint64_t length, OutputStream& to);

// Where a scanned section is: its bytes in memory, or else in its temporary file.
struct SectionSource {
  SectionSource(FILE* f) : file(f) {}
  SectionSource(std::string_view bytes) : memory(bytes) {}
  FILE* file = nullptr;
  std::string_view memory;
};

// Appends `length` bytes of the section, from `offset` on, to `to`.
void copySectionRange(const SectionSource& from, uint64_t offset, uint64_t length,
                      OutputStream& to);

// Appends the whole section, whose pieces were followed in `pieces`, to `to` with the
// deferred STATE records of the section's state list written right after the capsule pieces
// that take them: the records and the raised inlineStateCount that inserting them piece by
// piece while reading the section back would give (the first capsule piece every element's
// record, the second the first element's only when the numbering starts at zero).
void copyWithStateRecords(ScanContext& ctx, const SectionSource& from, const CapsulePieces& pieces,
                          OutputStream& to);

// The parts of that copy, for a section written as it is read again: how many of the first
// capsule pieces take records of `states` numbered from `first` (the inlineStateCount at the
// section's end), the records written after the m-th of them, and the inlineStateCount
// raised as the insertion raises it.
uint64_t capsulePiecesWithRecords(const ElementList& states, uint64_t first,
                                  const CapsulePieces& pieces);
void writeStateRecordsOfPiece(const ElementList& states, uint64_t first, uint64_t m,
                              OutputStream& to);
void raiseInlineStateCount(ScanContext& ctx, const CapsulePieces& pieces);
