// The report file: "tvxcovsync.cov" in the input directory while the run goes on, holding the
// section summaries and the total, then moved to "tvxcovstat.cov" without replacing one.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kReportWorkingName = "tvxcovsync.cov";
inline constexpr std::string_view kReportFinalName = "tvxcovstat.cov";

class DurablePlacer;

// Creates the report file in `dir` unless one is open already, through the run's placer
// (which makes room when descriptors run out); when that fails, the diagnostic goes through
// the placer's queue, once, and the next call tries again.
void openReportFile(const std::string& dir, DurablePlacer& placer);

// True while the report file is open.
bool reportIsOpen();

// Appends bytes to the report file while it is open.
void writeToReport(std::string_view bytes);

// Closes the report and moves it to its final name. An existing final report is kept as it
// is, and so is nothing of a report that could not be written completely.
void closeReportFile();

// Closes and deletes the report without giving it its final name: for a run that has to
// stop at once, whose report would be incomplete.
void discardReportFile();
