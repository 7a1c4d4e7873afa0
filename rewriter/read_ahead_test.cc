// Reading ahead in buffers of 256 KiB, the size the line reader asks for: every byte once and
// in order, whole buffers up to the last, and a clean end or a read error at a buffer's edge.
#include "rewriter/read_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kAheadBuffer = size_t{256} << 10;

// Bytes that show a buffer taken twice, left out or out of order.
std::string numberedBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// Everything taken from the reader until the end, each take's count in `counts`; the end is
// asked for twice.
std::string takeAll(FILE* file, std::vector<long>& counts) {
  ReadAhead ahead(file, kAheadBuffer);
  std::unique_ptr<char[]> buffer(new char[kAheadBuffer]);
  std::string taken;
  for (;;) {
    const long n = ahead.take(buffer);
    counts.push_back(n);
    if (n <= 0) break;
    taken.append(buffer.get(), static_cast<size_t>(n));
  }
  counts.push_back(ahead.take(buffer));
  return taken;
}

}  // namespace

TEST(ReadAhead, EveryByteOnceInWholeBuffersToTheEnd) {
  for (const size_t size : {size_t{0}, size_t{1}, kAheadBuffer - 1, kAheadBuffer,
                            kAheadBuffer + 1, 3 * kAheadBuffer}) {
    SCOPED_TRACE(size);
    const std::string bytes = numberedBytes(size);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    std::vector<long> counts;
    EXPECT_TRUE(takeAll(file, counts) == bytes);
    std::vector<long> expected(size / kAheadBuffer, static_cast<long>(kAheadBuffer));
    if (size % kAheadBuffer != 0) expected.push_back(static_cast<long>(size % kAheadBuffer));
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(counts, expected);
    std::fclose(file);
  }
}

#if defined(__GLIBC__)
// A read that fails right after a whole buffer: that buffer is taken whole, then the error
// with the reader thread's reason, and it stays.
TEST(ReadAhead, ReadErrorAtABuffersEdgeKeepsItsReason) {
  struct Source {
    size_t left = kAheadBuffer;
  };
  cookie_io_functions_t calls = {};
  calls.read = [](void* cookie, char* into, size_t size) -> ssize_t {
    Source& source = *static_cast<Source*>(cookie);
    if (source.left == 0) {
      errno = EIO;
      return -1;
    }
    const size_t n = size < source.left ? size : source.left;
    std::memset(into, 'x', n);
    source.left -= n;
    return static_cast<ssize_t>(n);
  };
  Source source;
  FILE* file = fopencookie(&source, "r", calls);
  ASSERT_NE(file, nullptr);
  std::vector<long> counts;
  errno = 0;
  EXPECT_EQ(takeAll(file, counts), std::string(kAheadBuffer, 'x'));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(counts, (std::vector<long>{static_cast<long>(kAheadBuffer), -1, -1}));
  std::fclose(file);
}
#endif
