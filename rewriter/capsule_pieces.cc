// Line pieces of the temporary file as they are written: a piece ends after a line feed or
// after kMaxLinePiece bytes, whichever comes first, as the reader cuts them.
#include "rewriter/capsule_pieces.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rewriter/fdc_records.h"
#include "rewriter/byte_search.h"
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

// A piece that ended at a line feed, shorter than kMaxLinePiece, written whole in one call:
// it starts a CAPSULE record when the record start stands before its line feed.
void noteWholePiece(CapsulePieces& pieces, const char* piece, size_t length) {
  pieces.written += length;
  const size_t prefix = CapsuleRecordStart.size();
  if (length > prefix && piece[0] == CapsuleRecordStart[0] &&
      std::memcmp(piece, CapsuleRecordStart.data(), prefix) == 0) {
    if (pieces.count < kNotedCapsulePieces) pieces.ends[pieces.count] = pieces.written;
    ++pieces.count;
  }
}

// The line feeds among the 64 bytes at `data`, one bit each.
#if defined(__SSE2__)
uint64_t lineFeedBits(const char* data) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
    bits |= static_cast<uint64_t>(static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))))
            << (16 * i);
  }
  return bits;
}
#endif

// Follows the pieces that begin and end in `data`, from the start of a piece, 64 bytes a
// step; returns how many bytes they take. It stops at a piece that a line longer than
// kMaxLinePiece cuts, which the byte-wise follower takes.
size_t followWholePieces(CapsulePieces& pieces, const char* data, size_t size) {
  size_t start = 0;
#if defined(__SSE2__)
  for (size_t block = 0; block + 64 <= size; block += 64) {
    for (uint64_t bits = lineFeedBits(data + block); bits != 0; bits &= bits - 1) {
      const size_t end = block + static_cast<size_t>(__builtin_ctzll(bits)) + 1;
      if (end - start > kMaxLinePiece) return start;
      noteWholePiece(pieces, data + start, end - start);
      start = end;
    }
    if (block + 64 - start >= kMaxLinePiece) return start;
  }
#endif
  for (;;) {
    const size_t offset = lineFeedOffset(data + start, size - start);
    if (offset == size - start || offset + 1 > kMaxLinePiece) return start;
    noteWholePiece(pieces, data + start, offset + 1);
    start += offset + 1;
  }
}

}  // namespace

void startCapsulePieces(CapsulePieces& pieces) { pieces = CapsulePieces(); }

void followWrittenBytes(void* context, std::string_view bytes) {
  CapsulePieces& pieces = *static_cast<CapsulePieces*>(context);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left != 0) {
    if (pieces.pieceLength == 0) {
      const size_t whole = followWholePieces(pieces, data, left);
      data += whole;
      left -= whole;
      if (left == 0) break;
    }
    // The rest of a piece begun by an earlier write, or a piece that ends past these bytes
    // or is cut at kMaxLinePiece.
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
