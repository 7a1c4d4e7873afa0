// Test support: runs a test's cases once for each width of step the byte searches can take
// (scalar, 16-byte and 32-byte blocks), each forced in turn, skipping a width that this build
// or processor cannot take; the width chosen at start-up is in force again afterwards.
#pragma once

#include <gtest/gtest.h>

#include "vectors/vector_width.h"

template <typename Cases>
void forEachVectorWidth(Cases cases) {
  const VectorWidth saved = vectorWidthInUse;
  for (VectorWidth width : {VectorWidth::Scalar, VectorWidth::Sse2, VectorWidth::Avx2}) {
    if (!canUseVectorWidth(width)) continue;
    vectorWidthInUse = width;
    SCOPED_TRACE(std::string("vector width ") + vectorWidthName(width));
    cases();
  }
  vectorWidthInUse = saved;
}
