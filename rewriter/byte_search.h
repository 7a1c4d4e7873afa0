// The search for one byte that every line read, every byte written and every marker search
// passes through. Most lines are a few dozen bytes: their first bytes are looked at sixteen at
// a time without a call; only a longer stretch goes to the library's search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The offset of the first `byte` among the `length` bytes at `data`, or `length`. Every load
// lies within those bytes: a short stretch is looked at as two overlapping halves.
inline size_t byteOffset(const char* data, size_t length, char byte) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  const auto matches = [&wanted](__m128i block) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
  };
  const auto load = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  if (length >= 16) {
    constexpr size_t kInlineBytes = 64;
    for (; i + 16 <= length && i < kInlineBytes; i += 16)
      if (const unsigned m = matches(load(data + i))) return i + __builtin_ctz(m);
    if (i == length) return length;
    if (i + 16 > length) {  // the last bytes, in the block that ends with them
      const unsigned m = matches(load(data + length - 16)) >> (i + 16 - length);
      return m != 0 ? i + __builtin_ctz(m) : length;
    }
  } else if (length >= 8) {
    uint64_t low, high;
    std::memcpy(&low, data, 8);
    std::memcpy(&high, data + length - 8, 8);
    const unsigned m =
        matches(_mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)));
    if ((m & 0xff) != 0) return __builtin_ctz(m);
    return m != 0 ? length - 8 + __builtin_ctz(m >> 8) : length;
  } else if (length >= 4) {
    uint32_t low, high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + length - 4, 4);
    const unsigned m =
        matches(_mm_set_epi32(0, 0, static_cast<int>(high), static_cast<int>(low))) & 0xff;
    if ((m & 0xf) != 0) return __builtin_ctz(m);
    return m != 0 ? length - 4 + __builtin_ctz(m >> 4) : length;
  } else {
    for (; i < length; ++i)
      if (data[i] == byte) return i;
    return length;
  }
#endif
  const void* found = std::memchr(data + i, byte, length - i);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
}

// The offset of the last `byte` among the `length` bytes at `data`, or `length`: the end of
// the last whole line of a run, looked for from its end sixteen bytes at a time.
inline size_t lastByteOffset(const char* data, size_t length, char byte) {
  size_t i = length;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  const auto matches = [&wanted](const char* p) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
  };
  const auto last = [](unsigned m) { return static_cast<size_t>(31 - __builtin_clz(m)); };
  for (; i >= 16; i -= 16)
    if (const unsigned m = matches(data + i - 16)) return i - 16 + last(m);
  if (i != 0 && length >= 16) {  // the first bytes, in the block that starts with them
    const unsigned m = matches(data) & ((1u << i) - 1);
    return m != 0 ? last(m) : length;
  }
  if (i >= 8) {  // a short stretch, as two overlapping halves
    uint64_t low, high;
    std::memcpy(&low, data, 8);
    std::memcpy(&high, data + i - 8, 8);
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)), wanted)));
    if ((m >> 8) != 0) return i - 8 + last(m >> 8);
    return m != 0 ? last(m) : length;
  }
#endif
  while (i-- > 0)
    if (data[i] == byte) return i;
  return length;
}

// Whether the `length` bytes at `a` and at `b` are the same: a marker's text against the
// line where its key byte stands. Marker texts are a few dozen bytes; those are compared
// eight bytes at a time, as overlapping words, without a call.
inline bool sameBytes(const char* a, const char* b, size_t length) {
  const auto word = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (length >= 8 && length <= 32) {
    for (size_t i = 0; i + 8 < length; i += 8)
      if (word(a + i) != word(b + i)) return false;
    return word(a + length - 8) == word(b + length - 8);
  }
  if (length >= 4 && length < 8) {
    uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    std::memcpy(&a1, a + length - 4, 4);
    std::memcpy(&b1, b + length - 4, 4);
    return a0 == b0 && a1 == b1;
  }
  return std::memcmp(a, b, length) == 0;
}

// The offset of the first line feed among the `length` bytes at `data`, or `length`.
inline size_t lineFeedOffset(const char* data, size_t length) {
  return byteOffset(data, length, '\n');
}
