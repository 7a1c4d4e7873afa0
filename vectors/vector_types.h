// The three widths of step the byte searches take, as types with the same few operations, so
// each search is written once (kernels.inc) and compiled for each width:
//   kBytes            bytes a block holds
//   load(p)           the kBytes bytes at p, unaligned
//   splat(b)          a block of which every byte is b
//   zero()            a block of NUL bytes
//   equal(a, b)       per byte: all ones where a and b hold the same byte, else zero
//   either(a, b)      per byte: a or b
//   bits(m)           one bit per byte of a block that `equal` made, the first byte lowest
//   store(p, block)   the block's bytes to p, unaligned
// ScalarBytes is one byte at a time: the plain reference, compiled in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vectors/compiler.h"

#if TARVEXCOV_SSE2
#include <emmintrin.h>
#endif
#if TARVEXCOV_AVX2
#include <immintrin.h>
#endif

struct ScalarBytes {
  static constexpr size_t kBytes = 1;
  using Block = uint32_t;
  static TARVEXCOV_ALWAYS_INLINE Block load(const char* p) {
    return static_cast<unsigned char>(*p);
  }
  static TARVEXCOV_ALWAYS_INLINE Block splat(char b) { return static_cast<unsigned char>(b); }
  static TARVEXCOV_ALWAYS_INLINE Block zero() { return 0; }
  static TARVEXCOV_ALWAYS_INLINE Block equal(Block a, Block b) { return a == b ? 1 : 0; }
  static TARVEXCOV_ALWAYS_INLINE Block either(Block a, Block b) { return a | b; }
  static TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) { return m; }
  static TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) { *p = static_cast<char>(b); }
};

#if TARVEXCOV_SSE2
struct Sse2Bytes {
  static constexpr size_t kBytes = 16;
  using Block = __m128i;
  static TARVEXCOV_ALWAYS_INLINE Block load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static TARVEXCOV_ALWAYS_INLINE Block splat(char b) { return _mm_set1_epi8(b); }
  static TARVEXCOV_ALWAYS_INLINE Block zero() { return _mm_setzero_si128(); }
  static TARVEXCOV_ALWAYS_INLINE Block equal(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
  static TARVEXCOV_ALWAYS_INLINE Block either(Block a, Block b) { return _mm_or_si128(a, b); }
  static TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) {
    return static_cast<uint32_t>(_mm_movemask_epi8(m));
  }
  static TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
  }
  // For stretches shorter than a block: the `Half` (8 or 4) bytes at `low` in the block's
  // first half, the `Half` bytes at `high` in its second, NUL bytes between. `low` and `high`
  // may overlap, so every byte of a stretch of Half to 2 * Half - 1 bytes is in one load.
  template <size_t Half>
  static TARVEXCOV_ALWAYS_INLINE Block loadHalves(const char* low, const char* high) {
    static_assert(Half == 8 || Half == 4, "halves of 8 or 4 bytes");
    if constexpr (Half == 8) {
      uint64_t l, h;
      std::memcpy(&l, low, 8);
      std::memcpy(&h, high, 8);
      return _mm_set_epi64x(static_cast<int64_t>(h), static_cast<int64_t>(l));
    } else {
      uint32_t l, h;
      std::memcpy(&l, low, 4);
      std::memcpy(&h, high, 4);
      return _mm_set_epi32(0, static_cast<int>(h), 0, static_cast<int>(l));
    }
  }
};
#endif

#if TARVEXCOV_AVX2
// Its operations are compiled for AVX2 and are called only from code that is too
// (kernels.inc in its wide copy), on a processor that has it.
struct Avx2Bytes {
  static constexpr size_t kBytes = 32;
  using Block = __m256i;
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE Block load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE Block splat(char b) {
    return _mm256_set1_epi8(b);
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE Block zero() {
    return _mm256_setzero_si256();
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE Block equal(Block a, Block b) {
    return _mm256_cmpeq_epi8(a, b);
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE Block either(Block a, Block b) {
    return _mm256_or_si256(a, b);
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(m));
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), b);
  }
};
#endif
