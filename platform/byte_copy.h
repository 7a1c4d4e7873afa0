// The copy of a few dozen bytes, the length of most lines and record pieces, done in place
// without a call: every line and record the tool writes passes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copies `n` bytes from `src` to `dest`, which do not overlap. Every load and store lies
// within the two ranges: a short copy is done as two overlapping halves.
inline void copyBytes(char* dest, const char* src, size_t n) {
#if defined(__SSE2__)
  constexpr size_t kInlineBytes = 128;
  if (n >= 16 && n <= kInlineBytes) {
    auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (size_t i = 0; i + 16 < n; i += 16) store(dest + i, load(src + i));
    store(dest + n - 16, load(src + n - 16));
    return;
  }
#endif
  if (n >= 8 && n < 16) {
    uint64_t low, high;
    std::memcpy(&low, src, 8);
    std::memcpy(&high, src + n - 8, 8);
    std::memcpy(dest, &low, 8);
    std::memcpy(dest + n - 8, &high, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t low, high;
    std::memcpy(&low, src, 4);
    std::memcpy(&high, src + n - 4, 4);
    std::memcpy(dest, &low, 4);
    std::memcpy(dest + n - 4, &high, 4);
  } else if (n < 4) {
    if (n != 0) {
      dest[0] = src[0];
      dest[n / 2] = src[n / 2];
      dest[n - 1] = src[n - 1];
    }
  } else {
    std::memcpy(dest, src, n);
  }
}
