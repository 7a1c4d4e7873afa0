// Test support: runs a test's cases once for each width of step the byte searches can take
// (vector_width.h lists them), each forced in turn, skipping a width that this build
// or processor cannot take; the width chosen at start-up is in force again afterwards.
#pragma once

#include <gtest/gtest.h>

#include "vectors/vector_width.h"

template <typename Cases>
void forEachVectorWidth(Cases cases) {
  const VectorWidth saved = vectorWidthInUse;
  for (VectorWidth width : kVectorWidths) {
    if (!canUseVectorWidth(width)) continue;
    useVectorWidth(width);
    SCOPED_TRACE(std::string("vector width ") + vectorWidthName(width));
    cases();
  }
  useVectorWidth(saved);
}
