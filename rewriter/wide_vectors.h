// Whether the byte searches that run over long stretches may use the processor's 32-byte
// vectors: decided once from what the processor reports, so one build runs everywhere and
// takes the wider steps where they exist. A test switches it off to check the narrow steps.
#pragma once

// On Windows the compiler does not keep the stack aligned for 32-byte values, so the wide
// steps are left to the other systems.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define TARVEXCOV_WIDE_VECTORS 1
#include <immintrin.h>

inline bool processorHasWideVectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

inline bool wideVectors = processorHasWideVectors();

// For the functions that take the wide steps.
#define WIDE_VECTOR_CODE __attribute__((target("avx2")))
#else
#define TARVEXCOV_WIDE_VECTORS 0
#endif
