// Which width of step the byte searches take: chosen once at start-up from what the processor
// has (driver/run_settings.h), so one build runs everywhere and takes the widest steps where they exist. The
// environment variable TARVEXCOV_VECTORS=scalar|sse2|avx2|neon forces one, for comparing the
// lanes (scalar is the plain byte-by-byte reference); a value that is not one of these, or a
// width that this build or processor cannot take, leaves the best one in force, without a
// word.
#pragma once

#include <cstddef>

enum class VectorWidth : unsigned char {
  Scalar = 0,  // one byte at a time; also what is in force before start-up has chosen
  Sse2 = 1,    // 16-byte blocks (x86)
  Avx2 = 2,    // 32-byte blocks for long stretches, 16-byte ones for lines (x86)
  Neon = 3,    // 16-byte blocks (arm64)
};

// Every width, in the order of the dispatch table's rows; the best a processor can take is
// the last of them that it can.
inline constexpr VectorWidth kVectorWidths[] = {VectorWidth::Scalar, VectorWidth::Sse2,
                                                VectorWidth::Avx2, VectorWidth::Neon};
inline constexpr size_t kVectorWidthCount = sizeof kVectorWidths / sizeof kVectorWidths[0];

// The width in force, read-only to the searches: only useVectorWidth changes it, which the
// start-up calls before the run's first thread (driver/run_settings.h), and a test that
// checks each width (tests/support/vector_widths.h) between its runs.
class VectorWidthSetting {
  friend void useVectorWidth(VectorWidth width);
  static VectorWidth width_;  // scalar until the start-up has chosen

 public:
  static constexpr const VectorWidth& inUse = width_;
};
inline const VectorWidth& vectorWidthInUse = VectorWidthSetting::inUse;
void useVectorWidth(VectorWidth width);

// Whether the plain byte-by-byte lane is in force.
inline bool plainVectorLane() { return vectorWidthInUse == VectorWidth::Scalar; }

// Whether this build and this processor can take `width`.
bool canUseVectorWidth(VectorWidth width);

// The widest width this build and this processor can take.
VectorWidth bestVectorWidth();

// The width that a TARVEXCOV_VECTORS value `asked` (null when unset) selects.
VectorWidth chooseVectorWidth(const char* asked);

// "scalar", "sse2", "avx2" or "neon".
const char* vectorWidthName(VectorWidth width);
