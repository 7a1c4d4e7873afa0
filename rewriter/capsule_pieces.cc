// Line pieces of the temporary file as they are written: a piece ends after a line feed or
// after kMaxLinePiece bytes, whichever comes first, as the reader cuts them.
#include "rewriter/capsule_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rewriter/byte_search.h"
#include "rewriter/fdc_records.h"
#include "rewriter/line_reader.h"
#include "rewriter/wide_vectors.h"

namespace {

// Notes the end of a piece that starts a CAPSULE record.
void noteCapsuleEnd(CapsulePieces& pieces, uint64_t end) {
  if (pieces.count < kNotedCapsulePieces) pieces.ends[pieces.count] = end;
  ++pieces.count;
}

void endPiece(CapsulePieces& pieces) {
  if (!pieces.prefixFailed && pieces.prefixMatched == CapsuleRecordStart.size())
    noteCapsuleEnd(pieces, pieces.written);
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

// Whether a piece of `length` bytes that ends at its line feed starts a CAPSULE record: the
// record start stands before its line feed.
bool startsCapsuleRecord(const char* piece, size_t length) {
  const size_t prefix = CapsuleRecordStart.size();
  return length > prefix && piece[0] == CapsuleRecordStart[0] &&
         std::memcmp(piece, CapsuleRecordStart.data(), prefix) == 0;
}

// Where the line feeds of 64-byte blocks stand, and which of them a CAPSULE record's first
// byte follows, one bit a byte: for up to kMarkedBlocks blocks at a time, with the processor's
// widest steps. The byte after the blocks is read too.
constexpr size_t kMarkedBlocks = 64;
struct BlockBits {
  uint64_t lineFeeds[kMarkedBlocks];
  uint64_t beforeCapsule[kMarkedBlocks];
};

#if defined(__SSE2__)
void markBlocks(const char* data, size_t blocks, BlockBits& bits) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i first = _mm_set1_epi8(CapsuleRecordStart[0]);
  const auto mask = [](__m128i bytes, __m128i wanted) {
    return static_cast<uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))));
  };
  for (size_t b = 0; b < blocks; ++b, data += 64) {
    const auto load = [](const char* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    uint64_t feeds = 0, firsts = 0;
    for (int i = 0; i < 4; ++i) {
      feeds |= mask(load(data + 16 * i), lineFeed) << (16 * i);
      firsts |= mask(load(data + 16 * i + 1), first) << (16 * i);
    }
    bits.lineFeeds[b] = feeds;
    bits.beforeCapsule[b] = feeds & firsts;
  }
}
#endif

#if TARVEXCOV_WIDE_VECTORS
// Which of the 32 bytes at `p` are `wanted`.
WIDE_VECTOR_CODE inline uint64_t wideBits(const char* p, __m256i wanted) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)));
}

WIDE_VECTOR_CODE void markBlocksWide(const char* data, size_t blocks, BlockBits& bits) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i first = _mm256_set1_epi8(CapsuleRecordStart[0]);
  for (size_t b = 0; b < blocks; ++b, data += 64) {
    const uint64_t feeds = wideBits(data + 32, lineFeed) << 32 | wideBits(data, lineFeed);
    const uint64_t firsts = wideBits(data + 33, first) << 32 | wideBits(data + 1, first);
    bits.lineFeeds[b] = feeds;
    bits.beforeCapsule[b] = feeds & firsts;
  }
}
#endif

// Notes the piece that starts at `start` if it starts a CAPSULE record; false when its end
// lies past the `size` bytes or it is cut at kMaxLinePiece, for the byte-wise follower.
bool noteCandidate(CapsulePieces& pieces, uint64_t base, const char* data, size_t start,
                   size_t size) {
  const size_t offset = lineFeedOffset(data + start, size - start);
  if (offset == size - start || offset + 1 > kMaxLinePiece) return false;
  if (startsCapsuleRecord(data + start, offset + 1))
    noteCapsuleEnd(pieces, base + start + offset + 1);
  return true;
}

// Follows the pieces that begin and end in `data`, from the start of a piece; returns how
// many bytes they take. Line feeds are found 64 bytes a step, and only a piece that begins
// with the CAPSULE record's first byte is looked at. It stops at a piece that a line longer
// than kMaxLinePiece cuts, which the byte-wise follower takes.
size_t followWholePieces(CapsulePieces& pieces, const char* data, size_t size) {
  const uint64_t base = pieces.written;
  size_t lineStart = 0;  // the lines before it are whole and no longer than a piece
  size_t notedEnd = 0;   // the pieces before it that start a record are noted
  const auto stopAt = [&](size_t at) {
    pieces.written = base + at;
    return at;
  };
  if (size != 0 && data[0] == CapsuleRecordStart[0]) {
    if (!noteCandidate(pieces, base, data, 0, size)) return stopAt(0);
    notedEnd = 1;
  }
#if defined(__SSE2__)
  BlockBits bits;
  for (size_t block = 0; block + 65 <= size;) {
    const size_t blocks = std::min(kMarkedBlocks, (size - 1) / 64 - block / 64);
#if TARVEXCOV_WIDE_VECTORS
    if (wideVectors)
      markBlocksWide(data + block, blocks, bits);
    else
#endif
      markBlocks(data + block, blocks, bits);
    for (size_t b = 0; b < blocks; ++b, block += 64) {
      const uint64_t feeds = bits.lineFeeds[b];
      if (feeds == 0) {
        if (block + 64 - lineStart >= kMaxLinePiece) return stopAt(lineStart);
        continue;
      }
      if (block + static_cast<size_t>(__builtin_ctzll(feeds)) + 1 - lineStart > kMaxLinePiece)
        return stopAt(lineStart);
      for (uint64_t c = bits.beforeCapsule[b]; c != 0; c &= c - 1) {
        const size_t start = block + static_cast<size_t>(__builtin_ctzll(c)) + 1;
        if (!noteCandidate(pieces, base, data, start, size)) return stopAt(start);
        notedEnd = start + 1;
      }
      lineStart = block + 64 - static_cast<size_t>(__builtin_clzll(feeds));
    }
  }
#endif
  // The last bytes, a piece at a time.
  for (size_t start = lineStart;;) {
    const size_t offset = lineFeedOffset(data + start, size - start);
    if (offset == size - start || offset + 1 > kMaxLinePiece) return stopAt(start);
    if (start >= notedEnd && startsCapsuleRecord(data + start, offset + 1))
      noteCapsuleEnd(pieces, base + start + offset + 1);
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
