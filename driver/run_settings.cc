// The run-wide settings the environment gives, read once at start-up.
#include "driver/run_settings.h"

#include <cstdlib>

#include "rewriter/run_options.h"
#include "vectors/vector_width.h"

void readRunSettings() {
  readRunOptions(std::getenv("TARVEXCOV_SCAN"), std::getenv("TARVEXCOV_READ_BUFFER"),
                 std::getenv("TARVEXCOV_SECTION_MEMORY"), std::getenv("TARVEXCOV_PART_SIZE"));
  useVectorWidth(chooseVectorWidth(std::getenv("TARVEXCOV_VECTORS")));
}
