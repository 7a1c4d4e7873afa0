// Buffered reading of line pieces over the file hooks.
#include "rewriter/line_reader.h"

#include <cstring>

#include "platform/file_io.h"

namespace {
constexpr size_t kBufferSize = 1 << 16;

bool refill(LineReader& reader) {
  if (reader.atEnd) return false;
  long n = fileHooks.read(reader.file, reader.buffer.get(), kBufferSize);
  if (n <= 0) {
    reader.atEnd = true;
    if (n < 0) reader.failed = true;
    return false;
  }
  reader.pos = 0;
  reader.end = static_cast<size_t>(n);
  return true;
}
}  // namespace

void startReading(LineReader& reader, FILE* file) {
  reader.file = file;
  if (!reader.buffer) reader.buffer.reset(new char[kBufferSize]);
  reader.pos = reader.end = 0;
  reader.atEnd = false;
  reader.failed = false;
}

bool readLinePiece(LineReader& reader, std::string& line) {
  line.clear();
  while (line.size() < kMaxLinePiece) {
    if (reader.pos == reader.end && !refill(reader)) break;
    const char* start = reader.buffer.get() + reader.pos;
    size_t want = std::min(reader.end - reader.pos, kMaxLinePiece - line.size());
    const void* lineFeed = std::memchr(start, '\n', want);
    if (lineFeed != nullptr) {
      size_t n = static_cast<const char*>(lineFeed) - start + 1;
      line.append(start, n);
      reader.pos += n;
      return true;
    }
    line.append(start, want);
    reader.pos += want;
  }
  return !line.empty();
}
