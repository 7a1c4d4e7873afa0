// The searches that take a call: the long ones, in the widest blocks in force.
#include "vectors/byte_searches.h"

namespace {
#if TARVEXCOV_AVX2
// The kernels are forced inline and compiled for AVX2, so their caller must be compiled for it
// too; this wrapper is that caller, entered only when the 32-byte width is in force.
TARVEXCOV_AVX2_CODE size_t avx2ByteOffset(const char* data, size_t length, char byte) {
  return avx2Kernels::firstMatch<Avx2Bytes, OneByte, 2>(data, length, OneByte{byte});
}

TARVEXCOV_AVX2_CODE void avx2LineFeedWords(const char* data, size_t blocks, char next,
                                           uint64_t* lineFeeds, uint64_t* beforeNext) {
  avx2Kernels::lineFeedWords<Avx2Bytes>(data, blocks, next, lineFeeds, beforeNext);
}
#endif
}  // namespace

size_t scalarLastByteOffset(const char* data, size_t length, char byte) {
  return kernels::lastMatch<ScalarBytes>(data, length, OneByte{byte});
}

size_t longByteOffset(const char* data, size_t length, char byte) {
  // The case labels stand outside the #if blocks, so a width whose code was not built falls
  // through to the next narrower one, and at last to the scalar search.
  switch (vectorWidthInUse) {
    case VectorWidth::Avx2:
#if TARVEXCOV_AVX2
      return avx2ByteOffset(data, length, byte);
#endif
    case VectorWidth::Sse2:
#if TARVEXCOV_SSE2
      return kernels::firstMatch<Sse2Bytes, OneByte, 2>(data, length, OneByte{byte});
#endif
    case VectorWidth::Scalar:
      break;
  }
  return kernels::firstMatch<ScalarBytes>(data, length, OneByte{byte});
}

// A line feed in a block's last byte is judged by the byte after it, so blocks * 64 + 1 bytes must
// be readable: 129 for two blocks.
void lineFeedWords(const char* data, size_t blocks, char next, uint64_t* lineFeeds,
                   uint64_t* beforeNext) {
  switch (vectorWidthInUse) {
    case VectorWidth::Avx2:
#if TARVEXCOV_AVX2
      return avx2LineFeedWords(data, blocks, next, lineFeeds, beforeNext);
#endif
    case VectorWidth::Sse2:
#if TARVEXCOV_SSE2
      return kernels::lineFeedWords<Sse2Bytes>(data, blocks, next, lineFeeds, beforeNext);
#endif
    case VectorWidth::Scalar:
      break;
  }
  kernels::lineFeedWords<ScalarBytes>(data, blocks, next, lineFeeds, beforeNext);
}
