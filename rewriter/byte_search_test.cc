// The one-byte search against the library's, for every length and place that its loads treat
// differently: under four bytes, the halves of eight and sixteen, the inline blocks, the
// block that ends a stretch, and the library's search beyond.
#include "rewriter/byte_search.h"

#include <gtest/gtest.h>

#include <string>

TEST(ByteSearchTest, FindsTheFirstOccurrenceAtEveryPlaceOfEveryLength) {
  for (size_t length = 0; length <= 150; ++length) {
    // Bytes just past the stretch hold the byte: a load that strayed would report them.
    std::string bytes = std::string(length, 'a') + std::string(16, '\n');
    EXPECT_EQ(lineFeedOffset(bytes.data(), length), length) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string marked = bytes;
      marked[at] = '\n';
      if (at + 3 < length) marked[at + 3] = '\n';  // a later one is not the first
      EXPECT_EQ(lineFeedOffset(marked.data(), length), at) << length << " " << at;
      marked[at] = '\0';  // a NUL is searched for as any other byte
      EXPECT_EQ(byteOffset(marked.data(), length, '\0'), at) << length << " " << at;
    }
  }
}

TEST(ByteSearchTest, SameBytesAgreesWithMemcmpAtEveryLengthAndPlace) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string a(length, 'm');
    EXPECT_TRUE(sameBytes(a.data(), a.data(), length)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string b = a;
      b[at] = 'n';  // one differing byte, wherever the words and halves put it
      EXPECT_FALSE(sameBytes(a.data(), b.data(), length)) << length << " " << at;
    }
  }
}

TEST(ByteSearchTest, FindsTheLastOccurrenceAtEveryPlaceOfEveryLength) {
  for (size_t length = 0; length <= 70; ++length) {
    // Bytes just before and after the stretch hold the byte: a stray load would report them.
    const std::string edge(16, '\n');
    const std::string padded = edge + std::string(length, 'a') + edge;
    const char* data = padded.data() + 16;
    EXPECT_EQ(lastByteOffset(data, length, '\n'), length) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string marked = padded;
      marked[16 + at] = '\n';
      if (at >= 3) marked[16 + at - 3] = '\n';  // an earlier one is not the last
      EXPECT_EQ(lastByteOffset(marked.data() + 16, length, '\n'), at) << length << " " << at;
    }
  }
}
