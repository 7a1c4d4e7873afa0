// The output stream's large writes: past a few pages, bytes go to the file in a write of
// their own, after what the stream's buffer held. The platform's system copy: where the
// source ends before the range does, the system stops advancing, and the copy reports the
// bytes it copied, for the caller to go on from there.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/write_behind.h"
#include "tests/support/memory_stream.h"

namespace {

std::vector<std::string> writes;

bool recordWrite(FILE*, const void* data, size_t size) {
  writes.emplace_back(static_cast<const char*>(data), size);
  return true;
}

TEST(OutputStream, LargeWritesGoStraightToTheFileAfterTheBuffer) {
  const std::string large(64 << 10, 'L');
  const std::string small(large.size() - 1, 's');
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> before, after;  // the file's writes before and at the drain
  };
  const Case cases[] = {
      {"large", large, {"head", large}, {}},
      {"a byte short of large", small, {}, {"head" + small}},
  };
  changeFileHooks().write = recordWrite;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writes.clear();
    std::vector<char> buffer(1 << 20);
    OutputStream out;
    useOwnBuffer(out, buffer.data(), buffer.size());
    writeBytes(out, "head");
    writeLarge(out, c.bytes);
    EXPECT_EQ(writes, c.before);
    writes.clear();
    EXPECT_TRUE(drainOutput(out));
    EXPECT_EQ(writes, c.after);
  }
  changeFileHooks() = platformFileHooks;
}

TEST(SystemCopy, StopsShortWhereTheSourceEnds) {
  if (platformFileHooks.copyRange == nullptr) GTEST_SKIP() << "no system copy here";
  std::string source;
  for (int i = 0; i < 5000; ++i) source += static_cast<char>('a' + i % 26);
  struct Case {
    unsigned long long offset, length;
    long long copied;  // what the copy reports
  };
  const Case cases[] = {
      {0, 5000, 5000},  // all of it
      {100, 5000, 4900},  // the source ends 100 bytes before the range
      {4999, 2, 1},
      {5000, 10, 0},  // nothing left: no progress at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.length));
    FILE* from = std::tmpfile();
    FILE* to = std::tmpfile();
    ASSERT_EQ(std::fwrite(source.data(), 1, source.size(), from), source.size());
    std::fputs("head", to);
    const long long copied = platformFileHooks.copyRange(from, c.offset, c.length, to);
    if (copied == 0 && c.copied != 0) {  // a file system the system cannot copy on
      std::fclose(from);
      std::fclose(to);
      GTEST_SKIP() << "the system copies nothing between these files";
    }
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(contentsOf(to), "head" + source.substr(c.offset, static_cast<size_t>(c.copied)));
    std::fclose(from);
    std::fclose(to);
  }
}

// A stream that may write behind: the bytes reach a real file in order, through the ring, and
// a full device fails the stream with the write's reason (the writes behind failing in turn
// are the write-behind tests').
TEST(OutputStream, WritesBehindArriveInOrderAndTheirFailureIsTakenUp) {
  struct Case {
    const char* path;
    bool ok;
  };
  for (const Case& c : {Case{"", true}, Case{"/dev/full", false}}) {
    SCOPED_TRACE(c.ok ? "a file" : "a full device");
    FILE* file = c.ok ? std::tmpfile() : std::fopen(c.path, "wb");
    ASSERT_NE(file, nullptr);
    std::vector<char> buffer(97);
    OutputStream out;
    out.file = file;
    useOwnBuffer(out, buffer.data(), buffer.size());
    out.mayWriteBehind = true;
    std::string expected;
    bool wroteBehind = false;
    for (int i = 0; i < 30000; ++i) {
      const std::string line = "line " + std::to_string(i) + "\n";
      writeBytes(out, line);
      wroteBehind = wroteBehind || out.behind != nullptr;
      expected += line;
    }
    EXPECT_EQ(wroteBehind, c.ok);
    EXPECT_EQ(flushOutput(out), c.ok);
    EXPECT_EQ(out.failed, !c.ok);
    if (c.ok) {
      EXPECT_EQ(contentsOf(file), expected);
    } else {
      EXPECT_EQ(out.error, ENOSPC);
    }
    abandonOutput(out);
  }
}

}  // namespace
