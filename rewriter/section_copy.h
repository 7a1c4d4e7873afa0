// Appends a scanned section to the new output: from memory, or from its temporary file in
// ranges that the operating system copies, with the deferred STATE records written between.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/capsule_pieces.h"

// Appends `length` bytes of `from`, starting at `offset`, to `to`; sets `to.failed` when
// they could not all be copied.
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
// STATE records of the section's state list after the capsule pieces, exactly as the line
// pass over the section's lines writes them, and raises the scan context's inlineStateCount
// as that pass does.
void copyWithStateRecords(const SectionSource& from, const CapsulePieces& pieces,
                          OutputStream& to);
