// Test support: streams over memory.
#include "tests/support/memory_stream.h"

#include <cstdlib>

#include "rewriter/line_reader.h"

// Backs the product's streams with memory through open_memstream and fmemopen. A MemoryOutput is
// opened first, read with memoryText as often as needed, and closed last, which also frees its
// bytes.
void openMemoryOutput(MemoryOutput& out) {
  out.data = nullptr;
  out.size = 0;
  // The stream keeps the addresses of data and size and updates them later, so `out` must not move
  // while it is open.
  out.stream.file = open_memstream(&out.data, &out.size);
  out.stream.failed = false;
}

std::string memoryText(MemoryOutput& out) {
  // data and size are current only after a flush.
  std::fflush(out.stream.file);
  return std::string(out.data, out.size);
}

void closeMemoryOutput(MemoryOutput& out) {
  if (out.stream.file) std::fclose(out.stream.file);
  // The buffer belongs to the caller and is freed only after fclose, which may still write to it.
  std::free(out.data);
  out.stream.file = nullptr;
  out.data = nullptr;
}

FILE* openMemoryInput(const std::string& bytes) {
  // A memory stream cannot be empty: an empty file stands in for no bytes.
  if (bytes.empty()) return std::tmpfile();
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

std::vector<std::string> linePiecesOf(const std::string& bytes) {
  FILE* file = openMemoryInput(bytes);
  LineReader reader;
  startReading(reader, file);
  std::vector<std::string> pieces;
  std::string_view line;
  while (readLinePiece(reader, line)) pieces.emplace_back(line);
  std::fclose(file);
  return pieces;
}

std::string contentsOf(FILE* file) {
  std::fflush(file);
  std::fseek(file, 0, SEEK_SET);
  std::string bytes;
  char chunk[4096];
  // Appending n bytes keeps the stale tail of a short last chunk out.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
  return bytes;
}
