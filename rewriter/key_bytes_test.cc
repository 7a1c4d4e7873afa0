// The key-byte test against a plain search, for every length and place that its loads treat
// differently: under four bytes, the two halves of eight and sixteen, whole blocks and tails.
#include "rewriter/key_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/vector_widths.h"

TEST(KeyBytesTest, FindsAKeyAtEveryPlaceOfLinesOfEveryShortLength) {
  for (size_t length = 0; length <= 70; ++length) {
    const std::string plain(length, 'a');
    // Bytes just past the line hold keys: a load that strayed beyond it would see them.
    const std::string padded = plain + "ZKZKZKZKZKZKZKZK";
    const std::string_view line(padded.data(), length);
    EXPECT_FALSE((holdsAnyKeyByte<'Z', 'K'>(line))) << length;
    for (size_t at = 0; at < length; ++at) {
      for (char key : {'Z', 'K'}) {
        std::string marked = plain;
        marked[at] = key;
        EXPECT_TRUE((holdsAnyKeyByte<'Z', 'K'>(marked))) << length << " " << at;
      }
      std::string other = plain;  // near misses: the other case, a NUL
      other[at] = 'z';
      other[0] = '\0';
      EXPECT_FALSE((holdsAnyKeyByte<'Z', 'K'>(other))) << length << " " << at;
    }
  }
}

// Stretches up to three steps of 64 bytes and a tail, taken the narrow and the wide way.
TEST(KeyBytesTest, FindsTheFirstKeyOfAStretchAtEveryPlace) {
  forEachVectorWidth([] {
    for (size_t length = 0; length <= 200; ++length) {
      const std::string padded = std::string(length, 'a') + std::string(64, 'K');
      EXPECT_EQ((keyByteOffset<'Z', 'K'>(padded.data(), length)), length) << length;
      for (size_t at = 0; at < length; ++at) {
        std::string marked = padded;
        marked[at] = 'K';
        if (at + 5 < length) marked[at + 5] = 'Z';  // a later key is not the first
        EXPECT_EQ((keyByteOffset<'Z', 'K'>(marked.data(), length)), at) << length << " " << at;
      }
    }
  });
}
