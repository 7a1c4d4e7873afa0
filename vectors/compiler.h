// What the vector code asks of the compiler, in one place: which instruction sets a build can
// use, forced inlining, code compiled for a wider instruction set than the build's, and the
// lowest and highest set bit of a mask. GCC and Clang get their attributes and builtins;
// another compiler gets the plain spellings, so the code still compiles there.
#pragma once

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

// A function that is always inlined, even where the optimiser would rather not.
#if defined(__GNUC__)
#define TARVEXCOV_ALWAYS_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define TARVEXCOV_ALWAYS_INLINE __forceinline
#else
#define TARVEXCOV_ALWAYS_INLINE inline
#endif

// A function that is never inlined: a lane that is not the hot one stays out of its callers.
#if defined(__GNUC__)
#define TARVEXCOV_NEVER_INLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define TARVEXCOV_NEVER_INLINE __declspec(noinline)
#else
#define TARVEXCOV_NEVER_INLINE
#endif

// A test that nearly always comes out true, so the optimiser keeps the other way out of line.
#if defined(__GNUC__)
#define TARVEXCOV_LIKELY(condition) __builtin_expect(!!(condition), 1)
#else
#define TARVEXCOV_LIKELY(condition) (condition)
#endif

// Tells the optimiser that `condition` holds, so it leaves out the tests it makes needless.
#if defined(__GNUC__)
#define TARVEXCOV_ASSUME(condition)            \
  do {                                         \
    if (!(condition)) __builtin_unreachable(); \
  } while (false)
#elif defined(_MSC_VER)
#define TARVEXCOV_ASSUME(condition) __assume(condition)
#else
#define TARVEXCOV_ASSUME(condition) ((void)0)
#endif

// 16-byte steps: every x86-64 processor has SSE2, so a build for it uses them everywhere.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TARVEXCOV_SSE2 1
#else
#define TARVEXCOV_SSE2 0
#endif

// 32-byte steps: compiled for AVX2 function by function, so one build runs on any x86
// processor and takes them only where the processor has them (vector_width.h decides). Not
// on Windows: there the compiler does not keep the stack aligned for 32-byte values.
#if TARVEXCOV_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(_WIN32)
#define TARVEXCOV_AVX2 1
#define TARVEXCOV_AVX2_CODE __attribute__((target("avx2")))
#else
#define TARVEXCOV_AVX2 0
#define TARVEXCOV_AVX2_CODE
#endif

// 16-byte steps on arm64: every AArch64 processor has NEON (Advanced SIMD). Little-endian
// only: the match masks and short loads take the first byte as the lowest.
#if defined(__ARM_NEON) && (defined(__aarch64__) || defined(_M_ARM64)) && \
    !defined(__ARM_BIG_ENDIAN)
#define TARVEXCOV_NEON 1
#else
#define TARVEXCOV_NEON 0
#endif

// The place of the lowest set bit of `mask`, which is not 0.
TARVEXCOV_ALWAYS_INLINE unsigned lowestBit(uint64_t mask) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(mask));
#elif defined(_MSC_VER) && defined(_M_X64)
  unsigned long at;
  _BitScanForward64(&at, mask);
  return static_cast<unsigned>(at);
#else
  unsigned at = 0;
  for (; (mask & 1) == 0; mask >>= 1) ++at;
  return at;
#endif
}

// The place of the highest set bit of `mask`, which is not 0.
TARVEXCOV_ALWAYS_INLINE unsigned highestBit(uint64_t mask) {
#if defined(__GNUC__)
  return 63u - static_cast<unsigned>(__builtin_clzll(mask));
#elif defined(_MSC_VER) && defined(_M_X64)
  unsigned long at;
  _BitScanReverse64(&at, mask);
  return static_cast<unsigned>(at);
#else
  unsigned at = 0;
  while ((mask >>= 1) != 0) ++at;
  return at;
#endif
}
