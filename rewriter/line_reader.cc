// Buffered reading of line pieces over the file hooks.
#include "rewriter/line_reader.h"

#include <cstring>
#include <functional>
#include <system_error>

#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/run_options.h"

namespace {

void applyStop(LineReader& reader);

// A file read in this many full buffers is long enough to be read ahead, in buffers this
// many times larger: each hand-over between the threads then carries a lot.
constexpr size_t kReadsBeforeReadingAhead = 64;
constexpr size_t kReadAheadScale = 4;

// Starts reading ahead, at a refill (the buffer's bytes are of no more use), unless a test
// replaced the reads (they are then its own, made on the scan's thread) or no thread can be
// had (the reader then goes on by itself, and tries again later).
void startReadingAhead(LineReader& reader) {
  if (fileHooks.read != platformFileHooks.read) return;
  const size_t size = reader.capacity * kReadAheadScale;
  reader.buffer.reset(new char[size]);
  reader.capacity = size;
  try {
    reader.ahead.reset(new ReadAhead(reader.file, size));
  } catch (const std::exception&) {
    reader.fullReads = 0;
  }
}

long readBuffer(LineReader& reader) {
  if (reader.ahead == nullptr && reader.mayReadAhead &&
      reader.fullReads >= kReadsBeforeReadingAhead)
    startReadingAhead(reader);
  if (reader.ahead != nullptr) {
    stopIfInterrupted();
    return reader.ahead->take(reader.buffer);
  }
  const long n = fileHooks.read(reader.file, reader.buffer.get(), reader.capacity);
  if (n == static_cast<long>(reader.capacity)) ++reader.fullReads;
  return n;
}

// The bytes that may be read now end at the stop where it lies in the buffer.
void applyStop(LineReader& reader) {
  reader.end = reader.filled;
  if (reader.stopAt >= reader.bufferOffset + reader.pos &&
      reader.stopAt < reader.bufferOffset + reader.filled)
    reader.end = static_cast<size_t>(reader.stopAt - reader.bufferOffset);
}

bool refill(LineReader& reader) {
  if (reader.atEnd) return false;
  const long n = readBuffer(reader);
  if (n <= 0) {
    reader.atEnd = true;
    if (n < 0) reader.failed = true;
    return false;
  }
  reader.bufferOffset += reader.filled;
  reader.pos = 0;
  reader.filled = static_cast<size_t>(n);
  applyStop(reader);
  return true;
}

// Before the buffer or the straddling storage is written again, the held line leaves them.
void releaseKeptLine(LineReader& reader) {
  if (reader.kept != nullptr) ownBytes(*reader.kept);
}

// A piece that reaches the end of the buffer: its bytes are gathered across refills.
bool readStraddlingPiece(LineReader& reader, std::string_view& line) {
  std::string& piece = reader.straddling;
  piece.assign(reader.buffer.get() + reader.pos, reader.end - reader.pos);
  reader.pos = reader.end;
  while (piece.size() < kMaxLinePiece && refill(reader)) {
    PieceBytes next = nextPieceBytes(reader.buffer.get(), reader.end, piece.size());
    if (!next.ends && reader.end != reader.filled) {
      // The piece runs past the stop, which is then no line start: it is dropped.
      reader.stopLost = true;
      stopReaderAt(reader, LineReader::kNoStop);
      next = nextPieceBytes(reader.buffer.get(), reader.end, piece.size());
    }
    piece.append(reader.buffer.get(), next.length);
    reader.pos = next.length;
    if (next.ends) break;
  }
  line = piece;
  return !piece.empty();
}
}  // namespace

void ownBytes(KeptLine& line) {
  const std::less<const char*> before;
  const char* data = line.view.data();
  const char* store = line.store.data();
  if (!line.view.empty() && !before(data, store) && before(data, store + line.store.size()))
    return;
  line.store.assign(line.view);
  line.view = line.store;
}

void startReading(LineReader& reader, FILE* file) {
  stopReading(reader);
  reader.file = file;
  reader.fullReads = 0;
  if (reader.capacity != runOptions.readBufferSize) {
    reader.capacity = runOptions.readBufferSize;
    reader.buffer.reset(new char[reader.capacity]);
  }
  reader.pos = reader.end = reader.filled = 0;
  reader.stopAt = LineReader::kNoStop;
  reader.atStop = reader.stopLost = false;
  reader.atEnd = false;
  reader.failed = false;
  reader.bufferOffset = 0;
}

bool readAgainFrom(LineReader& reader, uint64_t offset) {
  FILE* const file = reader.file;
  stopReading(reader);
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  startReading(reader, file);
  reader.bufferOffset = offset;
  return true;
}

void stopReading(LineReader& reader) { reader.ahead.reset(); }

void stopReaderAt(LineReader& reader, uint64_t offset) {
  reader.stopAt = offset;
  reader.atStop = false;
  applyStop(reader);
}

bool skipTo(LineReader& reader, uint64_t offset) {
  stopReaderAt(reader, LineReader::kNoStop);
  while (offset > reader.bufferOffset + reader.filled) {
    releaseKeptLine(reader);
    reader.pos = reader.filled;
    if (!refill(reader)) return false;
  }
  reader.pos = static_cast<size_t>(offset - reader.bufferOffset);
  return true;
}

bool readPieceAcrossRefill(LineReader& reader, std::string_view& line) {
  if (reader.end != reader.filled) {
    if (reader.pos == reader.end) {
      reader.atStop = true;
      line = std::string_view();
      return false;
    }
    // A piece that does not end before the stop: the stop is no line start in the bytes as
    // read now, and the reader goes on without it.
    reader.stopLost = true;
    stopReaderAt(reader, LineReader::kNoStop);
    return readLinePiece(reader, line);
  }
  releaseKeptLine(reader);
  if (reader.pos != reader.end) return readStraddlingPiece(reader, line);
  if (!refill(reader)) {
    line = std::string_view();
    return false;
  }
  return readLinePiece(reader, line);
}
