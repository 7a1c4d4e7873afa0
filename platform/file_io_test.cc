// The output stream's large writes: past a few pages, bytes go to the file in a write of
// their own, after what the stream's buffer held.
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
    std::vector<std::string> before, after;  // the file's writes before and at the drain
  };
  const Case cases[] = {
      {"large", large, {"head", large}, {}},
      {"a byte short of large", small, {}, {"head" + small}},
  };
  fileHooks.write = recordWrite;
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
  fileHooks = platformFileHooks;
}

}  // namespace
