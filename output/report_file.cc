// Life of the report file over the run: created at the first file, written by the messages
// that go to it, closed and given its final name at the end.
#include "output/report_file.h"

#include <cerrno>

#include "output/message_output.h"
#include "output/message_queue.h"
#include "platform/platform.h"
#include "output/durable_placement.h"

std::string ReportFile::workingPath() const { return joinPath(dir_, kReportWorkingName); }

void ReportFile::open(const std::string& dir, DurablePlacer& placer) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stream_.file != nullptr || dir.empty()) return;
  }
  const std::string path = joinPath(dir, kReportWorkingName);
  FILE* file = placer.openWithRoom(createReportFile, path);
  const int error = errno;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    dir_ = dir;
    stream_.file = file;
    stream_.failed = false;
    stream_.error = 0;
    if (file != nullptr) return;
    failed_ = true;
    if (creationFailureTold_) return;
    creationFailureTold_ = true;
  }
  placer.messages().printFileDiagnostic(path, systemReason(error));
}

bool ReportFile::failed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

bool ReportFile::keptEarlier() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return keptEarlier_;
}

bool ReportFile::isOpen() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return stream_.file != nullptr;
}

void ReportFile::write(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stream_.file != nullptr) writeBytes(stream_, bytes);
}

void ReportFile::close() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stream_.file == nullptr) {
    stopIfInterrupted();
    return;
  }
  const bool complete = finishOutput(stream_);
  // The last moment at which an interrupt or a broken standard output still ends the run as
  // an interrupt does: the report, complete or not, does not take its final name then.
  if (interruptRequested()) {
    removeWorkingFile();
    throw RunInterrupted();
  }
  // A half-written report never takes the final name. A final report that exists already
  // is kept, as always, and the user is told.
  const std::string finalPath = joinPath(dir_, kReportFinalName);
  // Where another run may create a report under the working name once it is freed, the
  // name stops being held before the move; where none can, only after it.
  const bool foreignPossible = !leftoversRemovable(CreatedIn::InputFolder);
  if (foreignPossible) releaseHeldName(workingPath());
  if (!complete) {
    failed_ = true;
    printFileDiagnostic(workingPath(), systemReason(stream_.error));
  } else if (fileHooks.renameNoReplace(workingPath().c_str(), finalPath.c_str())) {
    // The new name survives a crash only once the folder's entries are on the disk. The
    // working name is free now: whatever another run creates under it is not this run's.
    releaseHeldName(workingPath());
    if (!fileHooks.syncFolder(dir_.c_str())) printFileDiagnostic(dir_, systemReason(errno));
    dir_.clear();
    return;
  } else if (errno == EEXIST) {
    // Never replaced, but never silently: a rerun would otherwise show its total while the
    // report the user reads is still the first run's.
    keptEarlier_ = true;
    printFileDiagnostic(finalPath,
                        "kept from an earlier run; remove it to keep this run's report");
  } else {
    failed_ = true;
    printFileDiagnostic(finalPath, systemReason(errno));
  }
  removeWorkingFile();
}

void ReportFile::discard() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stream_.file == nullptr) return;
  abandonOutput(stream_);
  removeWorkingFile();
}

void ReportFile::removeWorkingFile() {
  removeCreatedFile(workingPath(), CreatedIn::InputFolder);
  dir_.clear();
}
