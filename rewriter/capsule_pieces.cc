// Line pieces of the temporary file as they are written, cut by the reader's rule
// (line_pieces.h): whole lines a block of 64 bytes at a time where they are short enough to be
// one piece each, byte-wise where a piece goes on past the bytes written or is cut.
#include "rewriter/capsule_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rewriter/fdc_records.h"
#include "rewriter/line_pieces.h"
#include "vectors/byte_searches.h"
#include "vectors/compiler.h"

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
// byte follows, one bit a byte, for up to kLineFeedWordBlocks blocks at a time.
struct BlockBits {
  uint64_t lineFeeds[kLineFeedWordBlocks];
  uint64_t beforeCapsule[kLineFeedWordBlocks];
};

// Notes the piece that starts at `start` if it starts a CAPSULE record; false when its end
// lies past the `size` bytes or it is cut at kMaxLinePiece, for the byte-wise follower.
bool noteCandidate(CapsulePieces& pieces, uint64_t base, const char* data, size_t start,
                   size_t size) {
  const size_t offset = lineFeedOffset(data + start, size - start);
  if (offset == size - start || !isWholePiece(offset + 1)) return false;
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
  BlockBits bits;
  for (size_t block = 0; block + 65 <= size;) {
    const size_t blocks = std::min(kLineFeedWordBlocks, (size - 1) / 64 - block / 64);
    lineFeedWords(data + block, blocks, CapsuleRecordStart[0], bits.lineFeeds,
                  bits.beforeCapsule);
    // Mostly no block starts a CAPSULE record: then the lines between the first line feed of
    // the blocks and their last one are shorter than a piece, only the line that goes on from
    // before may be longer, and the blocks are passed over at once.
    uint64_t candidates = 0;
    uint64_t blocksWithFeeds = 0;  // a bit a block
    for (size_t b = 0; b < blocks; ++b) {
      candidates |= bits.beforeCapsule[b];
      blocksWithFeeds |= uint64_t{bits.lineFeeds[b] != 0} << b;
    }
    if (candidates == 0) {
      const size_t end = block + 64 * blocks;
      if (blocksWithFeeds == 0) {
        // The line goes on past the blocks: with its line feed it is longer still.
        if (!isWholePiece(end - lineStart + 1)) return stopAt(lineStart);
        block = end;
        continue;
      }
      const size_t first = lowestBit(blocksWithFeeds);
      if (isWholePiece(block + 64 * first + lowestBit(bits.lineFeeds[first]) + 1 - lineStart)) {
        const size_t last = highestBit(blocksWithFeeds);
        lineStart = block + 64 * last + highestBit(bits.lineFeeds[last]) + 1;
        block = end;
        continue;
      }
    }
    for (size_t b = 0; b < blocks; ++b, block += 64) {
      const uint64_t feeds = bits.lineFeeds[b];
      // A line that began less than a block ago ends in this block or the next one, well
      // within a piece; only a line that began earlier is measured.
      if (feeds == 0 || block - lineStart >= 64) {
        if (feeds == 0) {
          // The line goes on past the block: with its line feed it is longer still.
          if (!isWholePiece(block + 64 - lineStart + 1)) return stopAt(lineStart);
          continue;
        }
        if (!isWholePiece(block + lowestBit(feeds) + 1 - lineStart)) return stopAt(lineStart);
      }
      for (uint64_t c = bits.beforeCapsule[b]; c != 0; c &= c - 1) {
        const size_t start = block + lowestBit(c) + 1;
        if (!noteCandidate(pieces, base, data, start, size)) return stopAt(start);
        notedEnd = start + 1;
      }
      lineStart = block + highestBit(feeds) + 1;
    }
  }
  // The last bytes, a piece at a time.
  for (size_t start = lineStart;;) {
    const size_t offset = lineFeedOffset(data + start, size - start);
    if (offset == size - start || !isWholePiece(offset + 1)) return stopAt(start);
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
    const PieceBytes piece =
        nextPieceBytes(data, left, static_cast<size_t>(pieces.pieceLength));
    if (!pieces.prefixFailed && pieces.prefixMatched < CapsuleRecordStart.size())
      matchPrefix(pieces, data, piece.length);
    pieces.pieceLength += piece.length;
    pieces.written += piece.length;
    data += piece.length;
    left -= piece.length;
    if (piece.ends) endPiece(pieces);
  }
}

void finishCapsulePieces(CapsulePieces& pieces) {
  if (pieces.pieceLength != 0) endPiece(pieces);
}
