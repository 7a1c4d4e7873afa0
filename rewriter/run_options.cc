// The scan's options, taken from the environment.
#include "rewriter/run_options.h"

#include <optional>
#include <string_view>

// Global by design: the run's one record of settings, read wherever a setting matters and
// changed by tests and the fuzz target to run every way.
RunOptions RunOptionsSetting::options_;

RunOptions& changeRunOptions() { return RunOptionsSetting::options_; }

namespace {

// A positive count of bytes in plain decimal digits; absent for anything else.
std::optional<size_t> byteCount(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  size_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || value > (size_t{1} << 40)) return std::nullopt;
    value = value * 10 + static_cast<size_t>(*p - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

void readRunOptions(const char* scan, const char* readBuffer, const char* sectionMemory,
                    const char* partSize) {
  RunOptions& options = changeRunOptions();
  if (scan != nullptr && std::string_view(scan) == "plain") options.scan = ScanMode::Plain;
  if (const std::optional<size_t> n = byteCount(readBuffer)) options.readBufferSize = *n;
  if (const std::optional<size_t> n = byteCount(sectionMemory))
    options.sectionMemoryLimit = *n;
  if (const std::optional<size_t> n = byteCount(partSize)) options.partSize = *n;
}
