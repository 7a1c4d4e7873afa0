// Line pieces of the temporary file as they are written: a piece ends after a line feed or
// after kMaxLinePiece bytes, whichever comes first, as the reader cuts them.
#include "rewriter/capsule_pieces.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rewriter/fdc_records.h"
#include "rewriter/line_reader.h"

namespace {

void endPiece(CapsulePieces& pieces) {
  if (!pieces.prefixFailed && pieces.prefixMatched == CapsuleRecordStart.size()) {
    if (pieces.count < kNotedCapsulePieces) pieces.ends[pieces.count] = pieces.written;
    ++pieces.count;
  }
  pieces.pieceLength = 0;
  pieces.prefixMatched = 0;
  pieces.prefixFailed = false;
}

// The offset of the first line feed among the `length` bytes at `data`, or `length`. The
// whole output passes through here, most of it in lines of a few dozen bytes: sixteen
// bytes are looked at in one step, without a call.
size_t lineFeedOffset(const char* data, size_t length) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; i + 16 <= length; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  const void* found = std::memchr(data + i, '\n', length - i);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
}

// Matches the start of the piece being written against the CAPSULE record start; most
// pieces differ at their first byte.
void matchPrefix(CapsulePieces& pieces, const char* data, size_t length) {
  const size_t want = CapsuleRecordStart.size() - pieces.prefixMatched;
  const size_t m = want < length ? want : length;
  if (data[0] == CapsuleRecordStart[pieces.prefixMatched] &&
      std::memcmp(data, CapsuleRecordStart.data() + pieces.prefixMatched, m) == 0)
    pieces.prefixMatched += m;
  else
    pieces.prefixFailed = true;
}

}  // namespace

void startCapsulePieces(CapsulePieces& pieces) { pieces = CapsulePieces(); }

void followWrittenBytes(void* context, std::string_view bytes) {
  CapsulePieces& pieces = *static_cast<CapsulePieces*>(context);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left != 0) {
    const size_t room = static_cast<size_t>(kMaxLinePiece - pieces.pieceLength);
    const size_t span = room < left ? room : left;
    if (!pieces.prefixFailed && pieces.prefixMatched < CapsuleRecordStart.size())
      matchPrefix(pieces, data, span);
    const size_t offset = lineFeedOffset(data, span);
    const size_t n = offset < span ? offset + 1 : span;
    pieces.pieceLength += n;
    pieces.written += n;
    data += n;
    left -= n;
    if (offset < span || pieces.pieceLength == kMaxLinePiece) endPiece(pieces);
  }
}

void finishCapsulePieces(CapsulePieces& pieces) {
  if (pieces.pieceLength != 0) endPiece(pieces);
}
