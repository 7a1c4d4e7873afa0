// Every search and the short copy against a naive loop, under each width of step, at every
// length up to a few hundred bytes, every place of the byte found and every alignment of the
// stretch within a 32-byte block. The bytes around a stretch hold what is searched for, so a
// load that strays beyond the stretch shows in the result.
#include "vectors/byte_searches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rewriter/key_bytes.h"
#include "tests/support/vector_widths.h"
#include "vectors/byte_copy.h"

namespace {

constexpr size_t kGuard = 64;

// A stretch of `length` bytes of `fill` at alignment `align` of a 32-byte aligned buffer,
// with `guard` bytes around it.
struct Stretch {
  Stretch(size_t align, size_t length, char fill, char guard)
      : storage(kGuard + 32 + length + kGuard, guard), length(length) {
    const auto base = reinterpret_cast<uintptr_t>(storage.data()) + kGuard;
    offset = kGuard + ((align - base % 32) % 32);
    std::memset(&storage[offset], fill, length);
  }
  char* data() { return &storage[offset]; }
  std::vector<char> storage;
  size_t offset;
  size_t length;
};

size_t naiveFirst(const char* data, size_t length, std::string_view keys) {
  for (size_t i = 0; i < length; ++i)
    if (keys.find(data[i]) != std::string_view::npos) return i;
  return length;
}

size_t naiveLast(const char* data, size_t length, char byte) {
  for (size_t i = length; i-- > 0;)
    if (data[i] == byte) return i;
  return length;
}

// Alignments worth trying for a stretch of `length` bytes: all 32 for the shorter ones, the
// edges of a block for the longer.
std::vector<size_t> alignmentsFor(size_t length) {
  if (length <= 100) {
    std::vector<size_t> all;
    for (size_t a = 0; a < 32; ++a) all.push_back(a);
    return all;
  }
  return {0, 1, 15, 16, 31};
}

constexpr size_t kLongest = 300;

TEST(ByteSearches, FirstByteAtEveryPlaceLengthAndAlignment) {
  forEachVectorWidth([] {
    for (size_t length = 0; length <= kLongest; ++length) {
      for (size_t align : alignmentsFor(length)) {
        for (char byte : {'\n', '\0', ' '}) {
          Stretch s(align, length, 'a', byte);
          ASSERT_EQ(byteOffset(s.data(), length, byte), length) << length << " " << align;
          for (size_t at = 0; at < length; ++at) {
            s.data()[at] = byte;
            if (at + 3 < length) s.data()[at + 3] = byte;  // a later one is not the first
            ASSERT_EQ(byteOffset(s.data(), length, byte), at)
                << length << " " << align << " " << at;
            s.data()[at] = static_cast<char>(byte ^ 0x80);  // a near miss
            ASSERT_EQ(byteOffset(s.data(), length, byte), naiveFirst(s.data(), length, {&byte, 1}))
                << length << " " << align << " " << at;
            s.data()[at] = 'a';
            if (at + 3 < length) s.data()[at + 3] = 'a';
          }
        }
      }
    }
  });
}

TEST(ByteSearches, LastByteAtEveryPlaceLengthAndAlignment) {
  forEachVectorWidth([] {
    for (size_t length = 0; length <= kLongest; ++length) {
      for (size_t align : alignmentsFor(length)) {
        for (char byte : {'\n', '\0'}) {
          Stretch s(align, length, 'a', byte);
          ASSERT_EQ(lastByteOffset(s.data(), length, byte), length) << length << " " << align;
          for (size_t at = 0; at < length; ++at) {
            s.data()[at] = byte;
            if (at >= 3) s.data()[at - 3] = byte;  // an earlier one is not the last
            ASSERT_EQ(lastByteOffset(s.data(), length, byte), at)
                << length << " " << align << " " << at;
            s.data()[at] = static_cast<char>(byte ^ 0x80);  // a near miss
            ASSERT_EQ(lastByteOffset(s.data(), length, byte), naiveLast(s.data(), length, byte))
                << length << " " << align << " " << at;
            s.data()[at] = 'a';
            if (at >= 3) s.data()[at - 3] = 'a';
          }
        }
      }
    }
  });
}

TEST(ByteSearches, FirstKeyAndAnyKeyAtEveryPlaceLengthAndAlignment) {
  using Keys = KeyBytes<'Z', 'K', 'V', 'L'>;
  forEachVectorWidth([] {
    for (size_t length = 0; length <= kLongest; ++length) {
      for (size_t align : alignmentsFor(length)) {
        Stretch s(align, length, 'a', 'K');
        const std::string_view line(s.data(), length);
        ASSERT_EQ(Keys::offset(s.data(), length), length) << length << " " << align;
        ASSERT_FALSE(Keys::in(line)) << length << " " << align;
        for (size_t at = 0; at < length; ++at) {
          for (char key : {'Z', 'K', 'V', 'L'}) {
            s.data()[at] = key;
            if (at + 5 < length) s.data()[at + 5] = 'Z';  // a later key is not the first
            ASSERT_EQ(Keys::offset(s.data(), length), at) << length << " " << align << " " << at;
            ASSERT_TRUE(Keys::in(line)) << length << " " << align << " " << at;
            if (at + 5 < length) s.data()[at + 5] = 'a';
          }
          s.data()[at] = 'z';  // near misses: the other case, a NUL
          s.data()[0] = '\0';
          ASSERT_EQ(Keys::offset(s.data(), length), length) << length << " " << align << " " << at;
          ASSERT_FALSE(Keys::in(line)) << length << " " << align << " " << at;
          s.data()[at] = 'a';
          s.data()[0] = 'a';
        }
      }
    }
  });
}

// The first key and the line feeds around it, with one look at the lane: random stretches
// of code, line feeds and keys at every length up to past the inline blocks, against the
// naive searches.
TEST(ByteSearches, FirstKeyAndLineAgreeWithTheSearches) {
  const char bytes[] = {'a', 'a', 'a', ' ', '\n', '\n', 'Z', 'K', 'z'};
  std::mt19937 random(11);
  forEachVectorWidth([&] {
    for (size_t length = 0; length <= 140; ++length) {
      for (size_t align = 0; align < 32; align += 3) {
        for (int round = 0; round < 40; ++round) {
          Stretch s(align, length, 'a', round % 2 == 0 ? 'Z' : '\n');
          const unsigned rarity = 1 + 8 * static_cast<unsigned>(random() % 3);
          for (size_t i = 0; i < length; ++i) {
            const char b = bytes[random() % std::size(bytes)];
            s.data()[i] = (b == 'Z' || b == 'K') && random() % rarity != 0 ? 'a' : b;
          }
          const char* d = s.data();
          const size_t key = naiveFirst(d, length, "ZK");
          const size_t after =
              key == length ? length : key + naiveFirst(d + key, length - key, "\n");
          const KeyAndLine found = firstKeyAndLine<'Z', 'K'>(d, length);
          ASSERT_EQ(found.key, key) << length << " " << align << " " << std::string(d, length);
          ASSERT_EQ(found.feedBefore, naiveLast(d, key, '\n')) << length << " " << align;
          ASSERT_EQ(found.feedAfter, after) << length << " " << align;
        }
      }
    }
  });
}

// Random lines: line feeds, record starts and other bytes, against the naive bits.
TEST(ByteSearches, LineFeedWordsAgreeWithTheBytes) {
  std::mt19937 random(20261224);
  forEachVectorWidth([&] {
    for (size_t blocks = 1; blocks <= 6; ++blocks) {
      for (size_t align = 0; align < 32; ++align) {
        Stretch s(align, blocks * 64 + 1, 'a', '\n');
        for (size_t i = 0; i < blocks * 64 + 1; ++i) s.data()[i] = "\nNNab"[random() % 5];
        uint64_t feeds[kLineFeedWordBlocks], before[kLineFeedWordBlocks];
        lineFeedWords(s.data(), blocks, 'N', feeds, before);
        for (size_t b = 0; b < blocks; ++b) {
          uint64_t wantFeeds = 0, wantBefore = 0;
          for (size_t i = 0; i < 64; ++i) {
            const char* at = s.data() + b * 64 + i;
            if (at[0] == '\n') wantFeeds |= uint64_t{1} << i;
            if (at[0] == '\n' && at[1] == 'N') wantBefore |= uint64_t{1} << i;
          }
          ASSERT_EQ(feeds[b], wantFeeds) << blocks << " " << align << " " << b;
          ASSERT_EQ(before[b], wantBefore) << blocks << " " << align << " " << b;
        }
      }
    }
  });
}

// The copy takes no width from the searches: each kernel it can take is checked itself.
TEST(ByteSearches, CopiesEveryLengthExactlyAndNothingAround) {
  std::string source;
  for (size_t i = 0; i < kLongest + 32; ++i) source += static_cast<char>('A' + i % 53);
  using Copy = void (*)(char*, const char*, size_t);
  const std::pair<const char*, Copy> copies[] = {
      {"copyBytes", copyBytes},
      {"scalar", kernels::copyShort<ScalarBytes>},
#if TARVEXCOV_SSE2
      {"sse2", kernels::copyShort<Sse2Bytes>},
#endif
#if TARVEXCOV_NEON
      {"neon", kernels::copyShort<NeonBytes>},
#endif
  };
  for (const auto& [label, copy] : copies) {
    for (size_t length = 0; length <= kLongest; ++length) {
      for (size_t align = 0; align < 16; ++align) {
        std::string dest(length + 64, '#');
        copy(&dest[16 + align], source.data() + align, length);
        ASSERT_EQ(dest, std::string(16 + align, '#') + source.substr(align, length) +
                            std::string(48 - align, '#'))
            << label << " " << length << " " << align;
      }
    }
  }
}

TEST(ByteSearches, SameBytesAgreesWithMemcmpAtEveryLengthAndPlace) {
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

}  // namespace
