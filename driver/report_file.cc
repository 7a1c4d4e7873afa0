// Life of the report file over the run: created at the first file, written by the messages
// that go to it, closed and given its final name at the end.
#include "driver/report_file.h"

#include <cerrno>

#include "driver/message_output.h"
#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/durable_placement.h"

namespace {
// Global by design: the run's one report, which every message that goes to it writes
// wherever it is printed, and which the entry point discards when the run cannot end. The
// folder given when it was created, and the report while it is open; a write that failed
// keeps it from taking its final name.
std::string reportDir;
OutputStream report;
bool creationFailureTold = false;  // said once, not at every file that tries again

std::string workingPath() { return joinPath(reportDir, kReportWorkingName); }
}  // namespace

void openReportFile(const std::string& dir, DurablePlacer& placer) {
  if (report.file != nullptr || dir.empty()) return;
  reportDir = dir;
  report.file = placer.openWithRoom(createReportFile, workingPath());
  report.failed = false;
  report.error = 0;
  if (report.file != nullptr || creationFailureTold) return;
  const int error = errno;
  creationFailureTold = true;
  placer.messages().printFileDiagnostic(workingPath(), systemReason(error));
}

bool reportIsOpen() { return report.file != nullptr; }

void writeToReport(std::string_view bytes) {
  if (report.file != nullptr) writeBytes(report, bytes);
}

void closeReportFile() {
  if (report.file == nullptr) return;
  const bool complete = finishOutput(report);
  // A half-written report never takes the final name. A final report that exists already
  // is kept, as always: that is no fault of this run.
  const std::string finalPath = joinPath(reportDir, kReportFinalName);
  if (!complete) {
    printFileDiagnostic(workingPath(), systemReason(report.error));
  } else if (fileHooks.renameNoReplace(workingPath().c_str(), finalPath.c_str())) {
    // The new name survives a crash only once the folder's entries are on the disk.
    if (!fileHooks.syncFolder(reportDir.c_str()))
      printFileDiagnostic(reportDir, systemReason(errno));
  } else if (errno != EEXIST) {
    printFileDiagnostic(finalPath, systemReason(errno));
  }
  fileHooks.remove(workingPath().c_str());
  reportDir.clear();
}

void discardReportFile() {
  if (report.file == nullptr) return;
  abandonOutput(report);
  fileHooks.remove(workingPath().c_str());
  reportDir.clear();
}
