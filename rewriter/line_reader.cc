// Buffered reading of line pieces over the file hooks.
#include "rewriter/line_reader.h"

#include <cstring>
#include <functional>

#include "platform/file_io.h"
#include "rewriter/run_options.h"

namespace {

bool refill(LineReader& reader) {
  if (reader.atEnd) return false;
  long n = fileHooks.read(reader.file, reader.buffer.get(), reader.capacity);
  if (n <= 0) {
    reader.atEnd = true;
    if (n < 0) reader.failed = true;
    return false;
  }
  reader.pos = 0;
  reader.end = static_cast<size_t>(n);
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
    const PieceBytes next = nextPieceBytes(reader.buffer.get(), reader.end, piece.size());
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
  reader.file = file;
  if (reader.capacity != runOptions.readBufferSize) {
    reader.capacity = runOptions.readBufferSize;
    reader.buffer.reset(new char[reader.capacity]);
  }
  reader.pos = reader.end = 0;
  reader.atEnd = false;
  reader.failed = false;
}

bool readPieceAcrossRefill(LineReader& reader, std::string_view& line) {
  releaseKeptLine(reader);
  if (reader.pos != reader.end) return readStraddlingPiece(reader, line);
  if (!refill(reader)) {
    line = std::string_view();
    return false;
  }
  return readLinePiece(reader, line);
}
