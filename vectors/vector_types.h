// The widths of step the byte searches take, as types with the same few operations, so each
// search is written once (kernels.inc) and compiled for each width:
//   kBytes            bytes a block holds
//   load(p)           the kBytes bytes at p, unaligned
//   splat(b)          a block of which every byte is b
//   zero()            a block of NUL bytes
//   equal(a, b)       per byte: all ones where a and b hold the same byte, else zero
//   either(a, b)      per byte: a or b
//   store(p, block)   the block's bytes to p, unaligned
// and what the kernels would otherwise spell per width:
//   Mask, mask(m)     the match mask of a block that `equal` made: kMaskBits bits per byte,
//                     all set where the byte matched, the first byte lowest (x86 has one bit
//                     a byte from movemask; NEON, which has no movemask, four, from a
//                     narrowing shift)
//   bits(m)           one bit per byte, the first byte lowest, for the bitmaps of whole lines
//   kLongBlocks       blocks a step over a long stretch (their masks fit in 64 bits)
//   short stretches   kLoadsHalves: loadHalves<Half>(low, high) loads the Half (8 or 4) bytes
//                     at `low` into the block's first half and those at `high` into its second
//                     (the two may overlap), so every byte of a stretch of Half to 2 * Half - 1
//                     bytes is in one load; else Narrower is the type that takes them.
// ScalarBytes is one byte at a time: the plain reference, compiled in every build. LineBytes
// is the type every processor of the build's kind has: the inline searches of lines take it.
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
#if TARVEXCOV_NEON
#include <arm_neon.h>
#endif

struct ScalarBytes {
  static constexpr size_t kBytes = 1;
  static constexpr unsigned kMaskBits = 1;
  static constexpr size_t kLongBlocks = 1;
  static constexpr bool kLoadsHalves = false;
  using Block = uint32_t;
  using Mask = uint32_t;
  static TARVEXCOV_ALWAYS_INLINE Block load(const char* p) {
    return static_cast<unsigned char>(*p);
  }
  static TARVEXCOV_ALWAYS_INLINE Block splat(char b) { return static_cast<unsigned char>(b); }
  static TARVEXCOV_ALWAYS_INLINE Block zero() { return 0; }
  static TARVEXCOV_ALWAYS_INLINE Block equal(Block a, Block b) { return a == b ? 1 : 0; }
  static TARVEXCOV_ALWAYS_INLINE Block either(Block a, Block b) { return a | b; }
  static TARVEXCOV_ALWAYS_INLINE Mask mask(Block m) { return m; }
  static TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) { return m; }
  static TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) { *p = static_cast<char>(b); }
};

// The two halves of a short load as 64-bit words: Half bytes from `low` and from `high`,
// zero-extended when Half is 4.
template <size_t Half>
TARVEXCOV_ALWAYS_INLINE void loadHalfWords(const char* low, const char* high, uint64_t* l,
                                           uint64_t* h) {
  static_assert(Half == 8 || Half == 4, "halves of 8 or 4 bytes");
  if constexpr (Half == 8) {
    std::memcpy(l, low, 8);
    std::memcpy(h, high, 8);
  } else {
    uint32_t l4, h4;
    std::memcpy(&l4, low, 4);
    std::memcpy(&h4, high, 4);
    *l = l4;
    *h = h4;
  }
}

#if TARVEXCOV_SSE2
struct Sse2Bytes {
  static constexpr size_t kBytes = 16;
  static constexpr unsigned kMaskBits = 1;
  static constexpr size_t kLongBlocks = 2;
  static constexpr bool kLoadsHalves = true;
  using Block = __m128i;
  using Mask = uint32_t;
  static TARVEXCOV_ALWAYS_INLINE Block load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static TARVEXCOV_ALWAYS_INLINE Block splat(char b) { return _mm_set1_epi8(b); }
  static TARVEXCOV_ALWAYS_INLINE Block zero() { return _mm_setzero_si128(); }
  static TARVEXCOV_ALWAYS_INLINE Block equal(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
  static TARVEXCOV_ALWAYS_INLINE Block either(Block a, Block b) { return _mm_or_si128(a, b); }
  static TARVEXCOV_ALWAYS_INLINE Mask mask(Block m) {
    return static_cast<uint32_t>(_mm_movemask_epi8(m));
  }
  static TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) { return mask(m); }
  static TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
  }
  template <size_t Half>
  static TARVEXCOV_ALWAYS_INLINE Block loadHalves(const char* low, const char* high) {
    if constexpr (Half == 8) {
      uint64_t l, h;
      loadHalfWords<8>(low, high, &l, &h);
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
  static constexpr unsigned kMaskBits = 1;
  static constexpr size_t kLongBlocks = 2;
  static constexpr bool kLoadsHalves = false;
  using Narrower = Sse2Bytes;
  using Block = __m256i;
  using Mask = uint32_t;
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
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE Mask mask(Block m) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(m));
  }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) { return mask(m); }
  static TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), b);
  }
};
#endif

#if TARVEXCOV_NEON
struct NeonBytes {
  static constexpr size_t kBytes = 16;
  static constexpr unsigned kMaskBits = 4;
  static constexpr size_t kLongBlocks = 1;  // one 16-byte mask fills the 64-bit word
  static constexpr bool kLoadsHalves = true;
  using Block = uint8x16_t;
  using Mask = uint64_t;
  static TARVEXCOV_ALWAYS_INLINE Block load(const char* p) {
    return vld1q_u8(reinterpret_cast<const uint8_t*>(p));
  }
  static TARVEXCOV_ALWAYS_INLINE Block splat(char b) {
    return vdupq_n_u8(static_cast<uint8_t>(b));
  }
  static TARVEXCOV_ALWAYS_INLINE Block zero() { return vdupq_n_u8(0); }
  static TARVEXCOV_ALWAYS_INLINE Block equal(Block a, Block b) { return vceqq_u8(a, b); }
  static TARVEXCOV_ALWAYS_INLINE Block either(Block a, Block b) { return vorrq_u8(a, b); }
  // Each 16-bit pair of bytes shifted right by four and narrowed to a byte: the high nibble
  // of the first byte and the low nibble of the second, four bits a byte in order.
  static TARVEXCOV_ALWAYS_INLINE Mask mask(Block m) {
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(m), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
  }
  // Each byte's own bit kept, then neighbours added pairwise until two bytes hold them all.
  static TARVEXCOV_ALWAYS_INLINE uint32_t bits(Block m) {
    static constexpr uint8_t kBit[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                         1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t sum = vandq_u8(m, vld1q_u8(kBit));
    sum = vpaddq_u8(sum, sum);
    sum = vpaddq_u8(sum, sum);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u16(vreinterpretq_u16_u8(sum), 0);
  }
  static TARVEXCOV_ALWAYS_INLINE void store(char* p, Block b) {
    vst1q_u8(reinterpret_cast<uint8_t*>(p), b);
  }
  template <size_t Half>
  static TARVEXCOV_ALWAYS_INLINE Block loadHalves(const char* low, const char* high) {
    uint64_t l, h;
    loadHalfWords<Half>(low, high, &l, &h);
    return vcombine_u8(vcreate_u8(l), vcreate_u8(h));
  }
};
#endif

// The blocks of the inline searches: those every processor of the build's kind has.
#if TARVEXCOV_SSE2
using LineBytes = Sse2Bytes;
#elif TARVEXCOV_NEON
using LineBytes = NeonBytes;
#else
using LineBytes = ScalarBytes;
#endif
