// Line pieces: long lines split at 9999 bytes, every byte kept, read errors remembered.
#include "rewriter/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "rewriter/key_bytes.h"
#include "rewriter/run_options.h"
#include "tests/support/memory_stream.h"

namespace {
using Keys = KeyBytes<'K', 'Z'>;

// The input read as the scan reads it: a run of code lines before each piece wherever one
// can be taken. Each entry is a run ("run:" and its lines) or a piece ("piece:", "keyed "
// when the run before it said it holds a key).
std::vector<std::string> runsAndPiecesOf(const std::string& bytes, bool mayReadAhead = false) {
  FILE* file = openMemoryInput(bytes);
  LineReader reader;
  reader.mayReadAhead = mayReadAhead;
  startReading(reader, file);
  std::vector<std::string> read;
  for (;;) {
    const PlainRun run = readPlainRun<Keys>(reader);
    const bool keyNext = run.keyNext;
    if (!run.lines.empty()) read.push_back("run:" + std::string(run.lines));
    if (!run.lines.empty() && !keyNext) continue;
    std::string_view line;
    if (!readLinePiece(reader, line)) break;
    read.push_back((keyNext ? "keyed piece:" : "piece:") + std::string(line));
  }
  EXPECT_EQ(reader.ahead != nullptr, mayReadAhead) << "read ahead only when it may";
  stopReading(reader);
  std::fclose(file);
  return read;
}
}  // namespace

// A run takes whole lines without a key, each no longer than a piece, from one buffer; what
// it leaves is read piece by piece as before, so the pieces and their bytes stay the same.
TEST(LineReader, RunsOfLinesWithoutKeysAreTheSamePiecesTakenAtOnce) {
  const std::string piece(kMaxLinePiece - 1, 'p');  // with its line feed, one whole piece
  const std::string longer(kMaxLinePiece, 'q');     // its line feed goes to a second piece
  struct Case { const char* what; std::string input; std::vector<std::string> read; };
  // The first line comes before the first refill, so it is always read as a piece.
  const Case cases[] = {
      {"code, then a key", "a\nb\nxKy\nc\n",
       {"piece:a\n", "run:b\n", "keyed piece:xKy\n", "run:c\n"}},
      {"a key right after a piece", "a\nZ\nb\n", {"piece:a\n", "keyed piece:Z\n", "run:b\n"}},
      {"no final line feed", "a\nb\nc", {"piece:a\n", "run:b\n", "piece:c"}},
      {"a line of one whole piece", "a\n" + piece + "\nb\n",
       {"piece:a\n", "run:" + piece + "\n", "run:b\n"}},
      {"a line longer than a piece", "a\n" + longer + "\nK\n",
       {"piece:a\n", "piece:" + longer, "run:\n", "keyed piece:K\n"}},
      {"a key just beyond a piece's length", "a\n" + longer + "K\n",
       {"piece:a\n", "piece:" + longer, "keyed piece:K\n"}},
      {"NUL bytes are code", std::string("x\na\0\nK", 6),
       {"piece:x\n", "run:" + std::string("a\0\n", 3), "keyed piece:K"}},
  };
  for (const Case& c : cases) EXPECT_TRUE(runsAndPiecesOf(c.input) == c.read) << c.what;
}

// Across the reader's refills: the bytes read in runs and pieces are the input's, every run
// ends at a line feed and holds no key, and every piece said to hold a key does.
TEST(LineReader, RunsAcrossRefillsKeepEveryByte) {
  std::string input;
  for (int i = 0; i < 20000; ++i)
    input += i % 7 == 0 ? "  K(" + std::to_string(i) + ");\n" : std::string(i % 50, 'c') + "\n";
  std::string bytes;
  for (const std::string& entry : runsAndPiecesOf(input)) {
    const size_t colon = entry.find(':');
    const std::string text = entry.substr(colon + 1);
    bytes += text;
    if (entry.compare(0, 4, "run:") == 0) {
      EXPECT_EQ(text.back(), '\n');
      EXPECT_FALSE(Keys::in(text));
    } else if (entry.compare(0, 6, "keyed ") == 0) {
      EXPECT_TRUE(Keys::in(text)) << text;
    }
  }
  EXPECT_EQ(bytes, input);
}

namespace {
// The pieces that runs and pieces hold, a run's lines each a piece of its own: what does not
// depend on where the reader's buffers end.
std::vector<std::string> piecesIn(const std::vector<std::string>& read) {
  std::vector<std::string> pieces;
  for (const std::string& entry : read) {
    std::string_view text(entry);
    text.remove_prefix(entry.find(':') + 1);
    if (entry.compare(0, 4, "run:") != 0) {
      pieces.emplace_back(text);
      continue;
    }
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start) + 1;
      pieces.emplace_back(text.substr(start, end - start));
      start = end;
    }
  }
  return pieces;
}
}  // namespace

// Read ahead on a thread, in larger buffers, a long input gives the pieces that reading it
// alone gives: lines cut at the same places, long lines and keys across the hand-overs.
TEST(LineReader, ReadingAheadGivesTheSamePieces) {
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    input += i % 5 == 0 ? "K" + std::to_string(i) + "\n" : std::string(i % 90, 'c') + "\n";
    if (i % 1000 == 999) input += std::string(12000, 'x') + "\n";
  }
  const size_t size = runOptions.readBufferSize;
  for (size_t buffer : {size_t{37}, size_t{1000}}) {
    SCOPED_TRACE(buffer);
    changeRunOptions().readBufferSize = buffer;
    EXPECT_TRUE(piecesIn(runsAndPiecesOf(input, true)) == piecesIn(runsAndPiecesOf(input)));
  }
  changeRunOptions().readBufferSize = size;
}

#if defined(__GLIBC__)
// A read error while reading ahead is the reader's, with the error's number: the message
// that tells it names the system's reason.
TEST(LineReader, ReadErrorWhileReadingAheadKeepsItsReason) {
  struct Source {
    size_t left = 8 << 20;  // bytes of lines before the read fails: past the read-ahead start
  };
  cookie_io_functions_t calls = {};
  calls.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
    Source& source = *static_cast<Source*>(cookie);
    if (source.left == 0) {
      errno = ENOSPC;  // any reason other than the ones a scan may leave behind
      return -1;
    }
    const size_t n = size < source.left ? size : source.left;
    std::memset(buffer, 'x', n);
    for (size_t i = 63; i < n; i += 64) buffer[i] = '\n';
    source.left -= n;
    return static_cast<ssize_t>(n);
  };
  Source source;
  FILE* file = fopencookie(&source, "r", calls);
  ASSERT_NE(file, nullptr);
  LineReader reader;
  reader.mayReadAhead = true;
  startReading(reader, file);
  std::string_view line;
  size_t bytes = 0;
  while (readLinePiece(reader, line)) bytes += line.size();
  const int error = errno;
  EXPECT_NE(reader.ahead, nullptr);
  EXPECT_TRUE(reader.failed);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(bytes, size_t{8} << 20);
  stopReading(reader);
  std::fclose(file);
}
#endif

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
  for (const Case& c : cases) EXPECT_EQ(linePiecesOf(c.input), c.pieces) << c.input.size();
}

TEST(LineReader, ReadErrorIsNotTheEndOfInput) {
  static int calls;
  calls = 0;
  FileHooks saved = fileHooks;
  changeFileHooks().read = [](FILE*, void* buffer, size_t) -> long {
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
  changeFileHooks() = saved;
}

// A stop is met as the end of what may be read, at whatever buffer size; a stop that turns
// out to be no line start is dropped, the piece read whole; skipping goes on to an offset
// across refills without handing out the bytes before it.
TEST(LineReader, StopsAndSkipsAtAnyBufferSize) {
  const std::string input = "aaa\nbbbbbbbb\ncc\ndd\n";
  for (const size_t size : {size_t{1}, size_t{3}, size_t{7}, size_t{64}}) {
    SCOPED_TRACE(size);
    changeRunOptions().readBufferSize = size;
    FILE* file = openMemoryInput(input);
    LineReader reader;
    startReading(reader, file);
    std::string_view line;
    stopReaderAt(reader, 4);
    ASSERT_TRUE(readLinePiece(reader, line));
    EXPECT_EQ(line, "aaa\n");
    EXPECT_FALSE(readLinePiece(reader, line));
    EXPECT_TRUE(reader.atStop);
    stopReaderAt(reader, 9);
    ASSERT_TRUE(readLinePiece(reader, line));
    EXPECT_EQ(line, "bbbbbbbb\n");
    EXPECT_TRUE(reader.stopLost);
    ASSERT_TRUE(skipTo(reader, 16));
    ASSERT_TRUE(readLinePiece(reader, line));
    EXPECT_EQ(line, "dd\n");
    EXPECT_FALSE(readLinePiece(reader, line));
    EXPECT_FALSE(reader.atStop);
    EXPECT_FALSE(skipTo(reader, 40));
    std::fclose(file);
  }
  changeRunOptions() = RunOptions();
}
