// Where a line piece ends, the one rule that the reader and the capsule watch both follow: a
// piece ends right after a line feed, or after kMaxLinePiece bytes, whichever comes first; a
// longer line arrives as several pieces.
#pragma once

#include <cstddef>

#include "vectors/byte_searches.h"

// The longest piece of a line handed to a handler.
inline constexpr size_t kMaxLinePiece = 9999;

// Whether a line of `length` bytes, its line feed included, is one piece.
constexpr bool isWholePiece(size_t length) { return length <= kMaxLinePiece; }

// The next bytes of a piece of which `taken` bytes came before, out of the `available` bytes
// at `data`: `length` of them belong to the piece, and `ends` tells whether it ends with
// them (at its line feed or at kMaxLinePiece bytes) or goes on in bytes not seen yet.
struct PieceBytes {
  size_t length;
  bool ends;
};
inline PieceBytes nextPieceBytes(const char* data, size_t available, size_t taken) {
  const size_t room = kMaxLinePiece - taken;
  const size_t span = available < room ? available : room;
  const size_t lineFeed = lineFeedOffset(data, span);
  if (lineFeed != span) return {lineFeed + 1, true};
  return {span, span == room};
}
