// The report file: "tvxcovsync.cov" in the input directory while the run goes on, holding the
// section summaries and the total, then moved to "tvxcovstat.cov" without replacing one.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/file_io.h"

inline constexpr std::string_view kReportWorkingName = "tvxcovsync.cov";
inline constexpr std::string_view kReportFinalName = "tvxcovstat.cov";

class DurablePlacer;

// The report of one run; the run owns it, and its messages write to it.
class ReportFile {
 public:
  // Creates the report file in `dir` unless one is open already, through the run's placer
  // (which makes room when descriptors run out); when that fails, the diagnostic goes
  // through the placer's queue, once, and the next call tries again.
  void open(const std::string& dir, DurablePlacer& placer);

  // A report still open when the run goes (memory ran out) is discarded.
  ~ReportFile();

  bool isOpen() const;

  // True once the report could not be created, written completely or given its final name.
  bool failed() const;

  // True once the move found a final report of an earlier run, which stays in place of this
  // run's report.
  bool keptEarlier() const;

  // Appends bytes to the report file while it is open.
  void write(std::string_view bytes);

  // Closes the report and moves it to its final name: the run's commit point. An existing
  // final report is kept as it is, and so is nothing of a report that could not be written
  // completely; standard error tells either. Interrupted before the move (or with no report
  // open), it removes the working file and throws RunInterrupted.
  void close();

  // Closes and deletes the report without giving it its final name: for a run that has to
  // stop at once, whose report would be incomplete.
  void discard();

 private:
  const std::string& workingPath() const;
  // Tells whether the working name still holds the open report, then closes it; a failed
  // close makes the report incomplete.
  bool closeHeldReport(bool& complete);
  void removeWorkingFile(bool ours);

  // The folder given when the report was created, and the report while it is open; a write
  // that failed keeps it from taking its final name.
  std::string dir_;
  std::string workingPath_;
  OutputStream stream_;
  bool creationFailureTold_ = false;  // said once, not at every file that tries again
  bool failed_ = false;
  bool keptEarlier_ = false;
  // Held by every call: the queue writes under its own lock, from whichever producer prints,
  // while the run opens and closes the report. Never held while the placer is called.
  mutable std::mutex mutex_;
};
