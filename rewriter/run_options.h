// The settings of the scan that do not change its output: which way lines are scanned, the
// size of the reader's buffer and how much of a section stays in memory. A run takes them
// from the environment once, at start-up; tests and diagnostics change them to run every
// fast way against the plain one and to make buffer and memory edges cheap to reach.
#pragma once

#include <cstddef>

// How the scanner takes its lines.
enum class ScanMode {
  Fast,   // runs of code lines at once, and a quick byte test before a line's marker searches
  Plain,  // every line through its state's line handler; its marker searches take the
          // vector width chosen at start-up, as the fast lanes' do
};

struct RunOptions {
  ScanMode scan = ScanMode::Fast;
  // The bytes the line reader asks the input for at a time.
  size_t readBufferSize = size_t{1} << 16;
  // A section stays in memory up to this many bytes (4 MiB: most sections, while the memory
  // of the run stays small) and is placed from there, without its temporary file ever being
  // written; a larger one goes to its temporary file as it is scanned and is copied from
  // there.
  size_t sectionMemoryLimit = size_t{4} << 20;
  // A long section is recognised in parts of about this many bytes on the workers, each
  // part running to the end of the line it ends in; a section shorter than a few parts is
  // scanned in one piece.
  size_t partSize = size_t{512} << 10;
};

// The options of the run, read-only to the scan: only changeRunOptions and readRunOptions
// change them, which the start-up calls before the run's first thread
// (driver/run_settings.h), and tests and the fuzz target between their runs.
class RunOptionsSetting {
  friend RunOptions& changeRunOptions();
  static RunOptions options_;

 public:
  static constexpr const RunOptions& inForce = options_;
};
inline const RunOptions& runOptions = RunOptionsSetting::inForce;
RunOptions& changeRunOptions();

// Sets the options from the environment's values (null when a variable is not set), for
// diagnostics only: TARVEXCOV_SCAN=plain, TARVEXCOV_READ_BUFFER=<bytes> and
// TARVEXCOV_SECTION_MEMORY=<bytes> and TARVEXCOV_PART_SIZE=<bytes> (at least 1 each). A
// variable that is not set, or whose value is not one of these, leaves its option as it is.
void readRunOptions(const char* scan, const char* readBuffer, const char* sectionMemory,
                    const char* partSize);

// Whether lines are scanned the plain way.
inline bool plainScan() { return runOptions.scan == ScanMode::Plain; }
