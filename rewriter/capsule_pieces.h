// Follows a section's temporary file as it is written, in the line pieces that the reader
// would cut it into (line_pieces.h), and notes where the pieces that start a CAPSULE record
// end: the deferred STATE records go there, so the file never has to be read back to find
// the place.
#pragma once

#include <cstdint>
#include <string_view>

// The first capsule piece of a section takes every deferred record, the second the first
// element's record only, later ones none; noting two ends is enough for that.
inline constexpr int kNotedCapsulePieces = 2;

struct CapsulePieces {
  uint64_t written = 0;       // bytes of the temporary file so far
  uint64_t pieceLength = 0;   // bytes so far of a piece that an earlier write began; 0 between
  size_t prefixMatched = 0;   // leading bytes of that piece equal to the CAPSULE record start
  bool prefixFailed = false;  // that piece does not start a CAPSULE record
  uint64_t count = 0;         // pieces that start a CAPSULE record
  uint64_t ends[kNotedCapsulePieces] = {};  // where the first of them end
};

// Starts following an empty temporary file.
void startCapsulePieces(CapsulePieces& pieces);

// Takes `bytes`, the next bytes of the temporary file: each buffer as the stream hands it to
// the file, or a section kept in memory all at once. `context` is the CapsulePieces. Whole
// pieces are followed a 64-byte block at a time; a piece that goes on past `bytes` is kept
// in the fields above until a later call ends it.
void followWrittenBytes(void* context, std::string_view bytes);

// Ends the last piece at the end of the file, as the reader does when no line feed follows.
void finishCapsulePieces(CapsulePieces& pieces);
