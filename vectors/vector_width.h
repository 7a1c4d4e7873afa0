// Which width of step the byte searches take: chosen once at start-up from what the processor
// has, so one build runs everywhere and takes the widest steps where they exist. The
// environment variable TARVEXCOV_VECTORS=scalar|sse2|avx2 forces one, for comparing the lanes
// (scalar is the plain byte-by-byte reference); a value that is not one of these, or a width
// that this build or processor cannot take, leaves the best one in force, without a word.
#pragma once

enum class VectorWidth : unsigned char {
  Scalar = 0,  // one byte at a time; also what is in force before start-up has chosen
  Sse2 = 1,    // 16-byte blocks
  Avx2 = 2,    // 32-byte blocks for long stretches, 16-byte ones for lines
};

// The width in force; start-up sets it, and a test that checks each width
// (tests/support/vector_widths.h).
extern VectorWidth vectorWidthInUse;

// Whether this build and this processor can take `width`.
bool canUseVectorWidth(VectorWidth width);

// The widest width this build and this processor can take.
VectorWidth bestVectorWidth();

// The width that a TARVEXCOV_VECTORS value `asked` (null when unset) selects.
VectorWidth chooseVectorWidth(const char* asked);

// "scalar", "sse2" or "avx2".
const char* vectorWidthName(VectorWidth width);
