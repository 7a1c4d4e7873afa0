// The quick test that comes before a handler's marker searches: whether a line holds any of
// the few key bytes its markers are searched by. Most code lines hold none, and then one
// pass over the line, sixteen bytes at a time, stands for all the searches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "rewriter/wide_vectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>

// Calls `visit` on blocks of sixteen bytes that together hold every byte of `line` and no
// other byte but NUL; true as soon as a call returns true. Every load lies within the line: a
// short line is looked at as two overlapping halves.
template <typename Visit>
inline bool anyLineBlock(std::string_view line, Visit visit) {
  const char* data = line.data();
  const size_t length = line.size();
  if (length >= 16) {
    auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (size_t i = 0; i + 16 <= length; i += 16)
      if (visit(load(data + i))) return true;
    return length % 16 != 0 && visit(load(data + length - 16));
  }
  if (length >= 8) {
    uint64_t low, high;
    std::memcpy(&low, data, 8);
    std::memcpy(&high, data + length - 8, 8);
    return visit(_mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)));
  }
  if (length >= 4) {
    uint32_t low, high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + length - 4, 4);
    return visit(_mm_set_epi32(0, 0, static_cast<int>(high), static_cast<int>(low)));
  }
  if (length == 0) return false;
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(data[i])); };
  return visit(_mm_cvtsi32_si128(byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16));
}
#endif

// Whether `line` holds any of the key bytes (none of which is NUL).
template <char... Keys>
inline bool holdsAnyKeyByte(std::string_view line) {
#if defined(__SSE2__)
  return anyLineBlock(line, [](__m128i block) {
    __m128i any = _mm_setzero_si128();
    ((any = _mm_or_si128(any, _mm_cmpeq_epi8(block, _mm_set1_epi8(Keys)))), ...);
    return _mm_movemask_epi8(any) != 0;
  });
#else
  return ((std::memchr(line.data(), Keys, line.size()) != nullptr) || ...);
#endif
}

#if TARVEXCOV_WIDE_VECTORS
// Which of the 32 bytes of `block` are key bytes, one bit each.
template <char... Keys>
WIDE_VECTOR_CODE inline unsigned wideKeyBits(__m256i block) {
  __m256i any = _mm256_setzero_si256();
  ((any = _mm256_or_si256(any, _mm256_cmpeq_epi8(block, _mm256_set1_epi8(Keys)))), ...);
  return static_cast<unsigned>(_mm256_movemask_epi8(any));
}

// keyByteOffset for 64 bytes and more, 64 bytes a step.
template <char... Keys>
WIDE_VECTOR_CODE size_t wideKeyByteOffset(const char* data, size_t length) {
  const auto* blocks = reinterpret_cast<const __m256i*>(data);
  size_t i = 0;
  for (; i + 64 <= length; i += 64, blocks += 2) {
    const unsigned low = wideKeyBits<Keys...>(_mm256_loadu_si256(blocks));
    const unsigned high = wideKeyBits<Keys...>(_mm256_loadu_si256(blocks + 1));
    if ((low | high) != 0)
      return i + static_cast<size_t>(__builtin_ctzll(uint64_t{high} << 32 | low));
  }
  // The last bytes, in the one or two blocks that end with them.
  const auto* tail = reinterpret_cast<const __m256i*>(data + length - 64);
  const uint64_t bits = uint64_t{wideKeyBits<Keys...>(_mm256_loadu_si256(tail + 1))} << 32 |
                        wideKeyBits<Keys...>(_mm256_loadu_si256(tail));
  const uint64_t fresh = i == length ? 0 : bits >> (i + 64 - length);
  return fresh != 0 ? i + static_cast<size_t>(__builtin_ctzll(fresh)) : length;
}
#endif

// The offset of the first of the key bytes among the `length` bytes at `data`, or `length`:
// a run of code lines is looked at sixteen bytes at a time, or 64 where the processor has
// wide vectors, every load within the bytes.
template <char... Keys>
inline size_t keyByteOffset(const char* data, size_t length) {
#if TARVEXCOV_WIDE_VECTORS
  if (length >= 64 && wideVectors) return wideKeyByteOffset<Keys...>(data, length);
#endif
  size_t i = 0;
#if defined(__SSE2__)
  const auto keysIn = [](const char* p) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i any = _mm_setzero_si128();
    ((any = _mm_or_si128(any, _mm_cmpeq_epi8(block, _mm_set1_epi8(Keys)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(any));
  };
  for (; i + 16 <= length; i += 16)
    if (const unsigned m = keysIn(data + i)) return i + __builtin_ctz(m);
  if (i != 0 && i < length) {  // the last bytes, in the block that ends with them
    const unsigned m = keysIn(data + length - 16) >> (i + 16 - length);
    return m != 0 ? i + __builtin_ctz(m) : length;
  }
#endif
  for (; i < length; ++i)
    if (((data[i] == Keys) || ...)) return i;
  return length;
}

// The key bytes of a handler's markers, for its test of one line and of a run of lines.
template <char... Keys>
struct KeyBytes {
  static bool in(std::string_view line) { return holdsAnyKeyByte<Keys...>(line); }
  static size_t offset(const char* data, size_t length) {
    return keyByteOffset<Keys...>(data, length);
  }
};
