// Life of the report file over the run: created at the first file, written by the messages
// that go to it, closed and given its final name at the end.
#include "output/report_file.h"

#include <cerrno>

#include "output/message_output.h"
#include "output/message_queue.h"
#include "platform/platform.h"
#include "output/durable_placement.h"

const std::string& ReportFile::workingPath() const { return workingPath_; }

void ReportFile::open(const std::string& dir, DurablePlacer& placer) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stream_.file != nullptr || dir.empty()) return;
  }
  // Everything that needs memory comes before the creation: once the file exists, nothing
  // can keep the report from knowing it, and so from removing it at the end.
  std::string folder = dir;
  std::string path = createdPathFor(joinPath(dir, kReportWorkingName));
  FILE* file = placer.openWithRoom(createReportFile, path);
  const int error = errno;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    dir_ = std::move(folder);
    workingPath_ = std::move(path);
    stream_.file = file;
    stream_.failed = false;
    stream_.error = 0;
    if (file != nullptr) return;
    failed_ = true;
    if (creationFailureTold_) return;
    creationFailureTold_ = true;
  }
  placer.messages().printFileDiagnostic(workingPath_, systemReason(error));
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
  // Made while the report is still open: memory that runs out here leaves it to be discarded.
  const std::string finalPath = joinPath(dir_, kReportFinalName);
  bool complete = syncOutput(stream_);
  // Just before the move the working name must still hold the very file this run wrote:
  // an entry another program put there (a link, another file) is never placed as the report.
  const bool ours = closeHeldReport(complete);
  // The last moment at which an interrupt or a broken standard output still ends the run as
  // an interrupt does: the report, complete or not, does not take its final name then.
  if (interruptRequested()) {
    removeWorkingFile(ours);
    throw RunInterrupted();
  }
  // Where another run may create a report under the working name once it is freed, the
  // name stops being held before the move; where none can, only after it.
  const bool foreignPossible = !leftoversRemovable(CreatedIn::InputFolder);
  if (foreignPossible) releaseHeldName(workingPath());
  // A half-written report never takes the final name. A final report that exists already
  // is kept, as always, and the user is told.
  if (ours && complete &&
      fileHooks.renameNoReplace(workingPath().c_str(), finalPath.c_str())) {
    // The new name survives a crash only once the folder's entries are on the disk. The
    // working name is free now: whatever another run creates under it is not this run's.
    releaseHeldName(workingPath());
    if (!fileHooks.syncFolder(dir_.c_str())) printFileDiagnostic(dir_, systemReason(errno));
    dir_.clear();
    return;
  }
  const int moveError = errno;
  // Gone before any message is made, so that memory running out then leaves nothing behind.
  removeWorkingFile(ours);
  if (!ours) {
    failed_ = true;
    printFileDiagnostic(workingPath(), "replaced by another program");
  } else if (!complete) {
    failed_ = true;
    printFileDiagnostic(workingPath(), systemReason(stream_.error));
  } else if (moveError == EEXIST) {
    // Never replaced, but never silently: a rerun would otherwise show its total while the
    // report the user reads is still the first run's.
    keptEarlier_ = true;
    printFileDiagnostic(finalPath,
                        "kept from an earlier run; remove it to keep this run's report");
  } else {
    failed_ = true;
    printFileDiagnostic(finalPath, systemReason(moveError));
  }
}

ReportFile::~ReportFile() { discard(); }

void ReportFile::discard() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stream_.file == nullptr) return;
  stream_.used = 0;
  bool complete = false;
  removeWorkingFile(closeHeldReport(complete));
}

bool ReportFile::closeHeldReport(bool& complete) {
  const bool ours = entryHoldsOpenFile(workingPath(), stream_.file);
  if (!fileHooks.close(stream_.file) && complete) {
    stream_.error = errno;
    complete = false;
  }
  stream_.file = nullptr;
  return ours;
}

void ReportFile::removeWorkingFile(bool ours) {
  // What another program put under the name is its own: it stays, and is no longer held.
  if (ours)
    removeCreatedFile(workingPath(), CreatedIn::InputFolder);
  else
    releaseHeldName(workingPath());
  dir_.clear();
}
