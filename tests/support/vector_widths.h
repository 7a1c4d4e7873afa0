// Test support: runs a test's cases once for each width of step the byte searches can take,
// the narrow one everywhere and the wide one where this processor has it.
#pragma once

#include <gtest/gtest.h>

#include "rewriter/wide_vectors.h"

template <typename Cases>
void forEachVectorWidth(Cases cases) {
#if TARVEXCOV_WIDE_VECTORS
  const bool saved = wideVectors;
  for (bool wide : {false, true}) {
    if (wide && !processorHasWideVectors()) continue;
    wideVectors = wide;
    SCOPED_TRACE(wide ? "wide steps" : "narrow steps");
    cases();
  }
  wideVectors = saved;
#else
  cases();
#endif
}
