// The output stream's large writes: past a few pages, bytes go to the file in a write of
// their own, after what the stream's buffer held; a stream whose buffer may still grow keeps
// them in memory.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    bool growable;
    std::vector<std::string> before, after;  // the file's writes before and at the drain
  };
  const Case cases[] = {
      {"large", large, false, {"head", large}, {}},
      {"a byte short of large", small, false, {}, {"head" + small}},
      {"large, to a buffer that may grow", large, true, {}, {"head" + large}},
  };
  fileHooks.write = recordWrite;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writes.clear();
    std::vector<char> storage(1 << 10);
    std::vector<char> fixed(1 << 20);
    OutputStream out;
    if (c.growable)
      useGrowingBuffer(out, storage, 1 << 20);
    else
      useOwnBuffer(out, fixed.data(), fixed.size());
    writeBytes(out, "head");
    writeLarge(out, c.bytes);
    EXPECT_EQ(writes, c.before);
    writes.clear();
    EXPECT_TRUE(drainOutput(out));
    EXPECT_EQ(writes, c.after);
  }
  fileHooks = platformFileHooks;
}

}  // namespace
