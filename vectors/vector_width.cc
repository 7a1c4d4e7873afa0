// The one choice of the searches' width, made before main from the processor and
// TARVEXCOV_VECTORS.
#include "vectors/vector_width.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "vectors/compiler.h"

bool canUseVectorWidth(VectorWidth width) {
  switch (width) {
    case VectorWidth::Scalar:
      return true;
    case VectorWidth::Sse2:
      return TARVEXCOV_SSE2 != 0;
    case VectorWidth::Avx2:
#if TARVEXCOV_AVX2
      __builtin_cpu_init();  // may run before the runtime's own constructors
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

VectorWidth bestVectorWidth() {
  for (VectorWidth width : {VectorWidth::Avx2, VectorWidth::Sse2})
    if (canUseVectorWidth(width)) return width;
  return VectorWidth::Scalar;
}

VectorWidth chooseVectorWidth(const char* asked) {
  if (asked != nullptr) {
    for (VectorWidth width : {VectorWidth::Scalar, VectorWidth::Sse2, VectorWidth::Avx2})
      if (std::strcmp(asked, vectorWidthName(width)) == 0 && canUseVectorWidth(width))
        return width;
  }
  return bestVectorWidth();
}

const char* vectorWidthName(VectorWidth width) {
  switch (width) {
    case VectorWidth::Scalar:
      return "scalar";
    case VectorWidth::Sse2:
      return "sse2";
    case VectorWidth::Avx2:
      return "avx2";
  }
  return "";
}

// Global by design: the width in force, chosen once before main and read by every search;
// tests force each width in turn.
VectorWidth vectorWidthInUse = chooseVectorWidth(std::getenv("TARVEXCOV_VECTORS"));
