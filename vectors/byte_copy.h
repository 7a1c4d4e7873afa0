// The copy and comparison of a few dozen bytes, the length of most lines, record pieces and
// marker texts, done in place without a call: every line and record the tool writes passes
// through copyBytes, every marker found through sameBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vectors/byte_searches.h"

// Copies `n` bytes from `src` to `dest`, which do not overlap; every load and store lies
// within the two ranges. A copy is no search: it takes 16-byte blocks wherever the build has
// them, whatever width the searches are held to, and byte by byte only where it has not.
inline void copyBytes(char* dest, const char* src, size_t n) {
  kernels::copyShort<LineBytes>(dest, src, n);
}

// Whether the `length` bytes at `a` and at `b` are the same: a marker's text against the
// line where its key byte stands, compared eight bytes at a time as overlapping words.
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
