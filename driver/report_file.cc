// Life of the report file over the run: the report belongs to the run driver alone, so its
// state lives here and nowhere else.
#include "driver/report_file.h"

#include "platform/file_io.h"
#include "platform/platform.h"

namespace {
// The folder given when the report was created, and the report while it is open; a write
// that failed keeps the report from taking its final name.
std::string reportDir;
OutputStream report;

std::string workingPath() { return joinPath(reportDir, kReportWorkingName); }
}  // namespace

void openReportFile(const std::string& dir) {
  if (report.file != nullptr || dir.empty()) return;
  reportDir = dir;
  report.file = createReportFile(workingPath());
  report.failed = false;
}

void writeToReport(std::string_view bytes) {
  if (report.file != nullptr) writeBytes(report, bytes);
}

void closeReportFile() {
  if (report.file == nullptr) return;
  const bool complete = finishOutput(report);
  // A half-written report never takes the final name.
  if (complete)
    fileHooks.renameNoReplace(workingPath().c_str(), joinPath(reportDir, kReportFinalName).c_str());
  fileHooks.remove(workingPath().c_str());
  reportDir.clear();
}

void discardReportFile() {
  if (report.file == nullptr) return;
  abandonOutput(report);
  fileHooks.remove(workingPath().c_str());
  reportDir.clear();
}
