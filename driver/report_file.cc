// Life of the report file over the run: created at the first file, written by the messages
// that go to it, closed and given its final name at the end.
#include "driver/report_file.h"

#include <cerrno>

#include "driver/message_output.h"
#include "driver/message_queue.h"
#include "platform/platform.h"
#include "rewriter/durable_placement.h"

std::string ReportFile::workingPath() const { return joinPath(dir_, kReportWorkingName); }

void ReportFile::open(const std::string& dir, DurablePlacer& placer) {
  if (stream_.file != nullptr || dir.empty()) return;
  dir_ = dir;
  stream_.file = placer.openWithRoom(createReportFile, workingPath());
  stream_.failed = false;
  stream_.error = 0;
  if (stream_.file != nullptr) return;
  failed_ = true;
  if (creationFailureTold_) return;
  const int error = errno;
  creationFailureTold_ = true;
  placer.messages().printFileDiagnostic(workingPath(), systemReason(error));
}

void ReportFile::write(std::string_view bytes) {
  if (stream_.file != nullptr) writeBytes(stream_, bytes);
}

void ReportFile::close() {
  if (stream_.file == nullptr) return;
  const bool complete = finishOutput(stream_);
  // A half-written report never takes the final name. A final report that exists already
  // is kept, as always: that is no fault of this run.
  const std::string finalPath = joinPath(dir_, kReportFinalName);
  if (!complete) {
    failed_ = true;
    printFileDiagnostic(workingPath(), systemReason(stream_.error));
  } else if (fileHooks.renameNoReplace(workingPath().c_str(), finalPath.c_str())) {
    // The new name survives a crash only once the folder's entries are on the disk.
    if (!fileHooks.syncFolder(dir_.c_str())) printFileDiagnostic(dir_, systemReason(errno));
  } else if (errno != EEXIST) {
    failed_ = true;
    printFileDiagnostic(finalPath, systemReason(errno));
  }
  fileHooks.remove(workingPath().c_str());
  dir_.clear();
}

void ReportFile::discard() {
  if (stream_.file == nullptr) return;
  abandonOutput(stream_);
  fileHooks.remove(workingPath().c_str());
  dir_.clear();
}
