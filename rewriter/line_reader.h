// Reads an FDC file as the tool sees it: lines of at most 9999 bytes, a longer line arriving
// as consecutive pieces, every byte (NUL included) kept.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// The longest piece of a line handed to a handler.
inline constexpr size_t kMaxLinePiece = 9999;

struct LineReader {
  FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;
  size_t pos = 0;
  size_t end = 0;
  bool atEnd = false;
  bool failed = false;  // a read error happened; the input is not complete
};

void startReading(LineReader& reader, FILE* file);

// Reads the next line piece into `line`, its line feed included. False at the end of the
// input or after a read error (then `reader.failed` is set).
bool readLinePiece(LineReader& reader, std::string& line);
