// The choice of the searches' width: TARVEXCOV_VECTORS forces one the processor has; any
// other value, or none, leaves the best one.
#include "vectors/vector_width.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(VectorWidth, ForcedWidthsAndEveryOtherValue) {
  const VectorWidth best = bestVectorWidth();
  EXPECT_TRUE(canUseVectorWidth(best));
  EXPECT_TRUE(canUseVectorWidth(VectorWidth::Scalar));
  EXPECT_EQ(chooseVectorWidth(nullptr), best);
  EXPECT_EQ(chooseVectorWidth("scalar"), VectorWidth::Scalar);
  for (VectorWidth width : kVectorWidths)
    EXPECT_EQ(chooseVectorWidth(vectorWidthName(width)),
              canUseVectorWidth(width) ? width : best)
        << vectorWidthName(width);
  for (const char* other : {"", "AVX2", "sse", "avx512", "scalar ", "2", "NEON", "neon64"})
    EXPECT_EQ(chooseVectorWidth(other), best) << other;
  // An AVX2 build on a processor without it can still take 16-byte blocks; NEON is on every
  // arm64 processor.
  if (canUseVectorWidth(VectorWidth::Sse2) || canUseVectorWidth(VectorWidth::Neon)) {
    EXPECT_NE(best, VectorWidth::Scalar);
  }
#if defined(__aarch64__)
  EXPECT_EQ(best, VectorWidth::Neon);
#endif
}

TEST(VectorWidth, StartUpTookTheEnvironmentsChoice) {
  EXPECT_EQ(vectorWidthInUse, chooseVectorWidth(std::getenv("TARVEXCOV_VECTORS")));
}
