// The run-wide settings: read-only to the tool by their types, and taken from the
// environment together.
#include "driver/run_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>

#include "output/diagnostics.h"
#include "output/message_output.h"
#include "platform/file_io.h"
#include "rewriter/run_options.h"
#include "vectors/vector_width.h"

namespace {

// A const reference is not itself const, so the reference is stripped first: const int& gives int
// const and true, int& gives int and false.
template <typename Reference>
constexpr bool readOnly = std::is_const_v<std::remove_reference_t<Reference>>;
static_assert(readOnly<decltype(runOptions)> && readOnly<decltype(vectorWidthInUse)> &&
              readOnly<decltype(fileHooks)> && readOnly<decltype(messageOutput)> &&
              readOnly<decltype(diagnosticOutput)> && readOnly<decltype(messageTranslator)> &&
              readOnly<decltype(onlyFailuresShown)>,
              "a worker reads the run-wide settings and cannot change them");

// The variable `name` as the test found it, put back at the end.
struct SavedVariable {
  explicit SavedVariable(const char* name) : name(name) {
    // Copied at once, because a later setenv or unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* value = std::getenv(name)) saved = value;
  }
  ~SavedVariable() {
    if (saved.empty())
      unsetenv(name);
    else
      setenv(name, saved.c_str(), 1);
  }
  const char* name;
  std::string saved;
};

TEST(RunSettings, TheEnvironmentIsTakenInOnePlace) {
  // Copies taken before the first read, so the changes below do not reach them.
  const RunOptions options = runOptions;
  const VectorWidth width = vectorWidthInUse;
  const SavedVariable scan("TARVEXCOV_SCAN"), vectors("TARVEXCOV_VECTORS");
  setenv("TARVEXCOV_SCAN", "plain", 1);
  setenv("TARVEXCOV_VECTORS", "scalar", 1);
  readRunSettings();
  // EXPECT rather than ASSERT: a failure does not return early, so the settings are still put back
  // below.
  EXPECT_EQ(runOptions.scan, ScanMode::Plain);
  EXPECT_EQ(vectorWidthInUse, VectorWidth::Scalar);
  // With the variable gone getenv gives null, and the scalar width chosen before must not linger.
  unsetenv("TARVEXCOV_VECTORS");
  readRunSettings();
  EXPECT_EQ(vectorWidthInUse, bestVectorWidth());
  // Put back directly: TARVEXCOV_SCAN stays "plain" until the destructors run, so another read
  // would keep the plain scan.
  changeRunOptions() = options;
  useVectorWidth(width);
}

}  // namespace
