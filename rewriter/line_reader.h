// Reads an FDC file as the tool sees it: lines of at most 9999 bytes, a longer line arriving
// as consecutive pieces, every byte (NUL included) kept. A piece is a view into the reader's
// buffer; only a piece that straddles a refill is assembled in storage of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "rewriter/line_pieces.h"
#include "rewriter/read_ahead.h"
#include "vectors/byte_searches.h"

// A line that its holder keeps beyond the next read: a view of the piece as read, which
// gets bytes of its own in `store` only when the memory it views is about to be reused.
struct KeptLine {
  std::string_view view;
  std::string store;
};

// Gives the kept line bytes of its own unless it has them already.
void ownBytes(KeptLine& line);

struct LineReader {
  FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;     // the buffer's size: the run's readBufferSize option, or larger
  size_t pos = 0;
  size_t end = 0;     // where the bytes that may be read now end: `filled`, or the stop
  size_t filled = 0;  // the bytes the buffer holds
  uint64_t bufferOffset = 0;  // where in the file the buffer's bytes begin
  // Where the reader stops, as at the end of the input, with `atStop` set: a line start
  // where the section goes on in parts (rewriter/section_parts.h). kNoStop for none.
  static constexpr uint64_t kNoStop = UINT64_MAX;
  uint64_t stopAt = kNoStop;
  bool atStop = false;
  bool stopLost = false;  // a piece ran past the stop (the file changed): it was dropped
  bool atEnd = false;
  bool failed = false;     // a read error happened; the input is not complete
  std::string straddling;  // the last piece that straddled a refill
  KeptLine* kept = nullptr;  // a line held across reads, owned before its memory is reused
  // May read ahead on a thread of its own; the owner of the file then calls stopReading
  // before it closes the file.
  bool mayReadAhead = false;
  size_t fullReads = 0;      // reads of the file so far that filled the buffer
  // Once the file has proved long: the thread that reads the next buffer. It is declared
  // last, so it ends before anything else of the reader goes.
  std::unique_ptr<ReadAhead> ahead;
};

// Starts reading `file`, which stands at its start: offsets count from there.
void startReading(LineReader& reader, FILE* file);

// Ends reading ahead, if it started: the file may then be closed.
void stopReading(LineReader& reader);

// Where in the file the next piece begins.
inline uint64_t readOffset(const LineReader& reader) { return reader.bufferOffset + reader.pos; }

// Reads the file again from `offset`, as startReading would from there; false when the file
// cannot be repositioned.
bool readAgainFrom(LineReader& reader, uint64_t offset);

// Makes the reader stop at the line start `offset` (kNoStop: nowhere), which lies at or
// after where it stands; the stop it stood at is left behind.
void stopReaderAt(LineReader& reader, uint64_t offset);

// Goes on to `offset`, at or after where the reader stands, reading the bytes before it
// without handing them out; false when the input ended or failed before it.
bool skipTo(LineReader& reader, uint64_t offset);

// The rest of readLinePiece: a piece that reaches the end of the buffer.
bool readPieceAcrossRefill(LineReader& reader, std::string_view& line);

// Reads the next line piece, its line feed included; the view stays valid up to the next
// read. False, with an empty view, at the end of the input or after a read error (then
// `reader.failed` is set). A piece that lies whole in the buffer costs one search and no
// call besides: that is nearly every line.
inline bool readLinePiece(LineReader& reader, std::string_view& line) {
  const char* start = reader.buffer.get() + reader.pos;
  const PieceBytes piece = nextPieceBytes(start, reader.end - reader.pos, 0);
  if (!piece.ends) return readPieceAcrossRefill(reader, line);
  line = std::string_view(start, piece.length);
  reader.pos += piece.length;
  return true;
}

// A run of whole code lines that readPlainRun took, and whether the piece after it is known
// to hold a key.
struct PlainRun {
  std::string_view lines;  // empty when no line could be taken
  bool keyNext = false;
};

// Reads, from the next piece on, the whole lines that hold none of `Keys` and lie in the
// buffer's next kMaxLinePiece bytes, so that a run of code lines is handled at once: each of
// them is a piece as readLinePiece gives it. No lines when the next piece holds a key, ends
// beyond those bytes or is the last of the input without a line feed.
template <typename Keys>
inline PlainRun readPlainRun(LineReader& reader) {
  const char* start = reader.buffer.get() + reader.pos;
  const size_t left = reader.end - reader.pos;
  const size_t window = left < kMaxLinePiece ? left : kMaxLinePiece;
  const size_t key = Keys::offset(start, window);
  PlainRun run;
  run.keyNext = key != window;
  const size_t lastLineFeed = lastByteOffset(start, key, '\n');
  if (lastLineFeed == key) return run;
  reader.pos += lastLineFeed + 1;
  run.lines = std::string_view(start, lastLineFeed + 1);
  return run;
}

// The last line of a run of whole lines.
inline std::string_view lastLineOf(std::string_view run) {
  const size_t before = lastByteOffset(run.data(), run.size() - 1, '\n');
  return before == run.size() - 1 ? run : run.substr(before + 1);
}
