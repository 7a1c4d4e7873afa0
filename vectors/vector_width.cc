// The widths the searches may take, and the one in force.
#include "vectors/vector_width.h"

#include <cstring>

#include "vectors/compiler.h"

namespace {
// The names TARVEXCOV_VECTORS takes, in the order of kVectorWidths.
constexpr const char* kNames[] = {"scalar", "sse2", "avx2", "neon"};
static_assert(sizeof kNames / sizeof kNames[0] == kVectorWidthCount);
}  // namespace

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
    case VectorWidth::Neon:
      return TARVEXCOV_NEON != 0;
  }
  return false;
}

VectorWidth bestVectorWidth() {
  VectorWidth best = VectorWidth::Scalar;
  for (VectorWidth width : kVectorWidths)
    if (canUseVectorWidth(width)) best = width;
  return best;
}

VectorWidth chooseVectorWidth(const char* asked) {
  if (asked != nullptr) {
    for (VectorWidth width : kVectorWidths)
      if (std::strcmp(asked, vectorWidthName(width)) == 0 && canUseVectorWidth(width))
        return width;
  }
  return bestVectorWidth();
}

const char* vectorWidthName(VectorWidth width) {
  const auto at = static_cast<size_t>(width);
  return at < kVectorWidthCount ? kNames[at] : "";
}

// Global by design: the width in force, read by every search.
VectorWidth VectorWidthSetting::width_ = VectorWidth::Scalar;

void useVectorWidth(VectorWidth width) { VectorWidthSetting::width_ = width; }
