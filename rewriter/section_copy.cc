// The copy of placed sections. A section kept in memory is written as it is; the bulk of a
// larger one is copied by the operating system from its temporary file. Either way the STATE
// records are written between the ranges.
#include "rewriter/section_copy.h"

#include <algorithm>
#include <cerrno>

#include "rewriter/record_templates.h"
#include "rewriter/scan_context.h"

void copyFileRange(FILE* from, uint64_t offset, uint64_t length, OutputStream& to) {
  if (to.failed || length == 0) return;
  // What the stream gathered goes first, so the copied bytes land after it.
  if (!drainOutput(to)) return;
  // The copy goes in steps, each synced behind while the next is copied, so that the disk
  // works while the system copies and the sync before the move finds little left.
  while (length != 0 && fileHooks.copyRange != nullptr) {
    const uint64_t step = std::min(length, kSyncBehindStep);
    const long long copied = fileHooks.copyRange(from, offset, step, to.file);
    if (copied < 0) {
      if (to.error == 0) to.error = errno;
      to.failed = true;
      return;
    }
    offset += static_cast<uint64_t>(copied);
    length -= static_cast<uint64_t>(copied);
    if (static_cast<uint64_t>(copied) < step) break;
    if (step == kSyncBehindStep) syncBehind(to.file);
  }
  if (length == 0) return;
  // What the system could not copy goes through the program.
  if (std::fseek(from, static_cast<long>(offset), SEEK_SET) != 0) {
    to.failed = true;
    return;
  }
  char chunk[1 << 16];
  while (length != 0 && !to.failed) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, sizeof chunk));
    const long n = fileHooks.read(from, chunk, want);
    if (n <= 0) {
      to.failed = true;
      return;
    }
    writeBytes(to, std::string_view(chunk, static_cast<size_t>(n)));
    length -= static_cast<uint64_t>(n);
  }
}

void copySectionRange(const SectionSource& from, uint64_t offset, uint64_t length,
                      OutputStream& to) {
  if (from.file != nullptr)
    copyFileRange(from.file, offset, length, to);
  else
    writeLarge(to, from.memory.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

uint64_t capsulePiecesWithRecords(const ElementList& states, uint64_t first,
                                  const CapsulePieces& pieces) {
  const uint64_t count = states.items.size();
  if (count == 0) return 0;
  // As in the line pass, the m-th capsule piece numbers the elements from
  // inlineStateCount + m * count on, and an element gets its record while its number is not
  // above the list's length. So the first piece can take them all, the second only the
  // first element and only when the numbering starts at zero, and a third none: the ends of
  // two pieces are all that is needed.
  uint64_t withRecords = 0;
  while (withRecords < pieces.count && withRecords < kNotedCapsulePieces &&
         first + withRecords * count <= count)
    ++withRecords;
  return withRecords;
}

void writeStateRecordsOfPiece(const ElementList& states, uint64_t first, uint64_t m,
                              OutputStream& to) {
  const uint64_t count = states.items.size();
  const uint64_t start = first + m * count;
  for (uint64_t i = 0; i < count && start + i <= count; ++i) {
    const ListedElement& element = states.items[i];
    writeRecord<StateRecord>(to, element.name(), element.branchId, element.name());
  }
}

void raiseInlineStateCount(ScanContext& ctx, const CapsulePieces& pieces) {
  ctx.inlineStateCount += pieces.count * ctx.stateList.items.size();
}

void copyWithStateRecords(ScanContext& ctx, const SectionSource& from, const CapsulePieces& pieces,
                          OutputStream& to) {
  const uint64_t first = ctx.inlineStateCount;
  const uint64_t withRecords = capsulePiecesWithRecords(ctx.stateList, first, pieces);
  uint64_t copied = 0;
  for (uint64_t m = 0; m < withRecords; ++m) {
    copySectionRange(from, copied, pieces.ends[m] - copied, to);
    copied = pieces.ends[m];
    writeStateRecordsOfPiece(ctx.stateList, first, m, to);
  }
  copySectionRange(from, copied, pieces.written - copied, to);
  raiseInlineStateCount(ctx, pieces);
}
