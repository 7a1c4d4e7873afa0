// The short copy against the bytes it was given, for every length its cases split at; the
// bytes around the destination stay as they were.
#include "platform/byte_copy.h"

#include <gtest/gtest.h>

#include <string>

TEST(ByteCopyTest, CopiesEveryLengthExactlyAndNothingAround) {
  std::string source;
  for (int i = 0; i < 300; ++i) source += static_cast<char>('A' + i % 53);
  for (size_t length = 0; length <= 260; ++length) {
    std::string dest(length + 32, '#');
    copyBytes(&dest[16], source.data() + 1, length);
    EXPECT_EQ(dest, std::string(16, '#') + source.substr(1, length) + std::string(16, '#'))
        << length;
  }
}
