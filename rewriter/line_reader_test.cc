// Line pieces: long lines split at 9999 bytes, every byte kept, read errors remembered.
#include "rewriter/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "tests/support/memory_stream.h"

namespace {
std::vector<std::string> piecesOf(const std::string& bytes) {
  FILE* file = openMemoryInput(bytes);
  LineReader reader;
  startReading(reader, file);
  std::vector<std::string> pieces;
  std::string_view line;
  while (readLinePiece(reader, line)) pieces.emplace_back(line);
  std::fclose(file);
  return pieces;
}
}  // namespace

TEST(LineReader, SplitsIntoPieces) {
  const std::string longLine(15000, 'x');
  const std::string exact(kMaxLinePiece, 'y');
  struct Case { std::string input; std::vector<std::string> pieces; };
  const Case cases[] = {
      {"", {}},
      {"a\nb", {"a\n", "b"}},
      {"a\r\n\n", {"a\r\n", "\n"}},
      {std::string("n\0l\n", 4), {std::string("n\0l\n", 4)}},
      {longLine + "\n", {longLine.substr(0, 9999), longLine.substr(9999) + "\n"}},
      {exact + "\n", {exact, "\n"}},
      {exact, {exact}},
      {std::string(70000, 'z'), {std::string(9999, 'z'), std::string(9999, 'z'),
                                 std::string(9999, 'z'), std::string(9999, 'z'),
                                 std::string(9999, 'z'), std::string(9999, 'z'),
                                 std::string(9999, 'z'), std::string(7, 'z')}},
  };
  for (const Case& c : cases) EXPECT_EQ(piecesOf(c.input), c.pieces) << c.input.size();
}

TEST(LineReader, ReadErrorIsNotTheEndOfInput) {
  static int calls;
  calls = 0;
  FileHooks saved = fileHooks;
  fileHooks.read = [](FILE*, void* buffer, size_t) -> long {
    if (calls++ > 0) return -1;
    std::memcpy(buffer, "one\ntw", 6);
    return 6;
  };
  LineReader reader;
  startReading(reader, stdin);
  std::string_view line;
  EXPECT_TRUE(readLinePiece(reader, line));
  EXPECT_EQ(line, "one\n");
  EXPECT_TRUE(readLinePiece(reader, line));
  EXPECT_EQ(line, "tw");
  EXPECT_FALSE(readLinePiece(reader, line));
  EXPECT_TRUE(reader.failed);
  fileHooks = saved;
}
