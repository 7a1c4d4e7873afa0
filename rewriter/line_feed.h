// The search for the next line feed, which every line read and every byte written passes
// through. Most lines are a few dozen bytes: their first bytes are looked at sixteen at a
// time without a call; a longer stretch goes to the library's search.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The offset of the first line feed among the `length` bytes at `data`, or `length`.
inline size_t lineFeedOffset(const char* data, size_t length) {
  size_t i = 0;
#if defined(__SSE2__)
  constexpr size_t kInlineBytes = 64;
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; i + 16 <= length && i < kInlineBytes; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  const void* found = std::memchr(data + i, '\n', length - i);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
}
