// The placing thread and the outputs that wait for it. The thread only starts writeback,
// syncs, checks identity, closes, renames, removes and syncs the folder; every message, and
// the count of files updated, stays with the producers.
#include "output/durable_placement.h"

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <vector>

#include "output/message_output.h"
#include "platform/file_io.h"
#include "platform/platform.h"

namespace {

// Outputs are synced in groups: with many small files the disk then takes several of them
// at once, which costs far less than one after the other. The thread waits a moment for a
// group to gather, unless the scan itself waits for it.
constexpr uint64_t kGroupSize = 32;
// With several syncing threads outputs come faster and a group costs little more for more
// of them (one folder sync, syncs side by side): it gathers longer, still leaving room in
// the waiting outputs for the next group to gather meanwhile.
constexpr uint64_t kGroupSizeSyncedTogether = 48;
constexpr std::chrono::milliseconds kGroupWait{3};

// What the run may keep waiting before the scan waits for the placing thread, besides the
// count of files (DurablePlacer::kMaxWaitingFiles). Each waiting output holds a file
// descriptor, so fewer wait where the process may open few files: the rest of the run
// (standard streams, folder locks, report, input, temporary and working file, the folder
// sync, the translation library) keeps this many for itself.
constexpr long kDescriptorsKept = 16;
constexpr uint64_t kMaxWaitingBytes = uint64_t{256} << 20;
constexpr size_t kMaxHeldText = size_t{1} << 20;

void noteFailure(PlacementJob& job, bool onTarget) {
  job.placed = false;
  job.failedOnTarget = onTarget;
  job.error = errno;
}

// Synced; the descriptor stays open until the check before the move.
void syncHeld(PlacementJob& job) {
  job.placed = fileHooks.sync(job.file);
  if (!job.placed) noteFailure(job, false);
}

// True when `path` still names the very file that is held open (the same device and inode,
// no link): another program may have put an entry of its own under the name meanwhile.
// The descriptor is closed once that is known.
bool stillOursThenClose(PlacementJob& job) {
  const bool ours = entryHoldsOpenFile(job.from, job.file);
  if (!fileHooks.close(job.file) && job.placed) noteFailure(job, false);
  job.file = nullptr;
  return ours;
}

// The folder an output lies in, as its path names it.
std::string folderOf(const std::string& path) {
  const size_t separator = path.rfind(kPathSeparator);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

}  // namespace

void discardOwnOutput(FILE* file, const std::string& path) {
  const bool ours = entryHoldsOpenFile(path, file);
  fileHooks.close(file);
  if (ours) removeCreatedFile(path, CreatedIn::OutputFolder);
}

DurablePlacer::~DurablePlacer() {
  if (thread_.joinable()) abandon();
}

// After the renames, each folder they were made in is synced once, so that they survive a
// crash before any of them counts as placed.
void DurablePlacer::syncFolders(uint64_t from, uint64_t to) {
  const std::string* lastFolder = nullptr;
  for (uint64_t i = from; i < to; ++i) {
    PlacementJob& job = ring_[i % kRingSize];
    if (!job.placed) continue;
    if (lastFolder != nullptr && job.folder == *lastFolder) continue;
    if (!fileHooks.syncFolder(job.folder.c_str())) {
      job.folderError = errno;
      job.folderSyncFailed = true;
    }
    lastFolder = &job.folder;
  }
}

// The outputs of a group synced and closed, by the placing thread and the helpers the run
// allows: a disk takes several syncs at once far better than one after the other. Each
// output is synced by one thread, which alone writes its job's verdict.
void DurablePlacer::syncGroup(uint64_t from, uint64_t to) {
  {
    std::lock_guard<std::mutex> lock(groupMutex_);
    group_ = SyncedGroup{from, to};
    groupNext_ = from;
    helpersBusy_ = helpers_.size();
    ++groupSerial_;
  }
  groupReady_.notify_all();
  syncSomeOfGroup();
  std::unique_lock<std::mutex> lock(groupMutex_);
  groupDone_.wait(lock, [this] { return helpersBusy_ == 0; });
}

void DurablePlacer::syncSomeOfGroup() {
  const SyncedGroup group = group_;
  for (uint64_t i = groupNext_++; i < group.to; i = groupNext_++) syncHeld(ring_[i % kRingSize]);
}

// A helper waits for each group after `seen`, syncs what it can take of it, and tells when it
// is done.
void DurablePlacer::helpSync(uint64_t seen) {
  keepInterruptsFromThisThread();
  std::unique_lock<std::mutex> lock(groupMutex_);
  for (;; seen = groupSerial_) {
    groupReady_.wait(lock, [&] { return helpersStop_ || groupSerial_ != seen; });
    if (helpersStop_) return;
    lock.unlock();
    syncSomeOfGroup();
    lock.lock();
    if (--helpersBusy_ == 0) groupDone_.notify_one();
  }
}

// The helpers start with the placing thread, as many as the run allows beside it; where the
// system gives fewer threads, fewer help.
void DurablePlacer::startHelpers() {
  std::lock_guard<std::mutex> lock(groupMutex_);
  helpersStop_ = false;
  try {
    while (helpers_.size() + 1 < syncThreads_)
      helpers_.emplace_back(&DurablePlacer::helpSync, this, groupSerial_);
  } catch (const std::exception&) {
  }
}

void DurablePlacer::stopHelpers() {
  {
    std::lock_guard<std::mutex> lock(groupMutex_);
    helpersStop_ = true;
  }
  groupReady_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
}

// Each group: the writing of every output of it started first, so the disk takes them
// together, then each synced, then each moved into place, then their folder synced. The
// renames keep the order in which the outputs were handed over.
void DurablePlacer::placeGroup(uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) startWriteback(ring_[i % kRingSize].file);
  syncGroup(from, to);
  for (uint64_t i = from; i < to; ++i) {
    PlacementJob& job = ring_[i % kRingSize];
    const bool ours = stillOursThenClose(job);
    if (job.placed && !ours) {
      job.placed = false;
      job.replaced = true;
      job.failedOnTarget = false;
    }
    // Where another run may create a file under the name once it is freed, the name stops
    // being held before the move: an end at once in between then leaves a working file
    // rather than remove another run's. Where none can, it is held until after the move.
    if (job.placed) {
      if (!leftoversRemovable(CreatedIn::OutputFolder)) releaseHeldName(job.from);
      if (fileHooks.replace(job.from.c_str(), job.to.c_str()))
        releaseHeldName(job.from);
      else
        noteFailure(job, true);
    }
    // What another program put under the name is its own: it stays.
    if (!job.placed && ours) removeCreatedFile(job.from, CreatedIn::OutputFolder);
  }
  syncFolders(from, to);
}

// An interrupted run: outputs that no group took are closed and removed, never placed.
void DurablePlacer::discardJobs(uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) {
    PlacementJob& job = ring_[i % kRingSize];
    discardOwnOutput(job.file, job.from);
    job.file = nullptr;
    job.placed = false;
  }
}

void DurablePlacer::placeUntilStopped() {
  keepInterruptsFromThisThread();
  const uint64_t gathered = syncThreads_ > 1 ? kGroupSizeSyncedTogether : kGroupSize;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    jobsSubmitted_.wait(lock, [this] { return stopping_ || finished_ != submitted_; });
    if (abandoning_) {
      discardJobs(finished_, submitted_);
      finished_ = submitted_;
      jobsFinished_.notify_all();
    }
    if (finished_ == submitted_) return;
    jobsSubmitted_.wait_for(lock, kGroupWait, [this, gathered] {
      return stopping_ || scanWaits_ || submitted_ - finished_ >= gathered;
    });
    // Interrupted while the group gathered: no group is being placed yet, so it is discarded.
    if (abandoning_) continue;
    const uint64_t from = finished_;
    const uint64_t to = submitted_;
    lock.unlock();
    placeGroup(from, to);
    lock.lock();
    finished_ = to;
    jobsFinished_.notify_all();
  }
}

// Starts the placing thread; where the system has no thread to give, placing stays with the
// scan's thread.
void DurablePlacer::startThread() {
  stopping_ = false;
  abandoning_ = false;
  startHelpers();
  try {
    thread_ = std::thread(&DurablePlacer::placeUntilStopped, this);
  } catch (const std::exception&) {
    stopHelpers();
  }
}

// Lets the placing thread end once it has done what it may still do, and waits for it.
void DurablePlacer::stopThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  jobsSubmitted_.notify_one();
  if (thread_.joinable()) thread_.join();
  stopHelpers();
}

bool DurablePlacer::mustWait() const {
  return waiting_.size() >= maxWaitingFiles_ || waitingBytes_ > kMaxWaitingBytes ||
         messages_.heldBytes() > kMaxHeldText;
}

// The oldest waiting output, once the thread is done with it: its verdict, then the
// messages held behind it. Messages printed from now on are held behind the newest output.
int DurablePlacer::settleOldest() {
  PlacementJob& job = ring_[settled_ % kRingSize];
  const bool placed = job.placed;
  // Everything before this output is shown already: its verdict goes straight out.
  if (!placed) {
    messages_.printBeforeHeld(MessageId::CannotCreateFile, {kToolName, job.to});
    messages_.printDiagnosticBeforeHeld(
        job.failedOnTarget ? job.to : job.from,
        job.replaced ? "replaced by another program" : systemReason(job.error));
  } else {
    messages_.notePlaced();
  }
  if (job.folderSyncFailed) printFileDiagnostic(job.folder, systemReason(job.folderError));
  messages_.releaseOldest();
  job = PlacementJob();
  waitingBytes_ -= waiting_.front();
  waiting_.pop_front();
  ++settled_;
  return placed ? 1 : 0;
}

int DurablePlacer::settleUntil(bool all) {
  int placed = 0;
  while (!waiting_.empty()) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (finished_ == settled_) {
        if (!all && !mustWait()) break;
        scanWaits_ = true;
        jobsSubmitted_.notify_one();
        // Looked at now and then: an interrupt cannot wake a waiting thread itself.
        while (!jobsFinished_.wait_for(lock, std::chrono::milliseconds(20),
                                       [this] { return finished_ != settled_; })) {
          if (interruptRequested()) {
            scanWaits_ = false;
            throw RunInterrupted();
          }
        }
        scanWaits_ = false;
      }
    }
    placed += settleOldest();
  }
  return placed;
}

int DurablePlacer::handOver(FILE* file, const std::string& from, const std::string& to,
                            uint64_t size) {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  if (maxWaitingFiles_ == 0) {
    const long room = openFileLimit() - kDescriptorsKept - keptForOthers_;
    maxWaitingFiles_ = room < 1 ? 1 : room > long{kMaxWaitingFiles} ? kMaxWaitingFiles
                                                                     : static_cast<size_t>(room);
  }
  int placedBefore;
  PlacementJob& job = ring_[submitted_ % kRingSize];
  bool counted = false;
  try {
    // The ring has room for one more only while fewer than the most outputs wait.
    placedBefore = settleUntil(false);
    // Whatever needs memory is done before the job is submitted: neither the placing thread
    // nor the rest of this call allocates.
    job.from = from;
    job.to = to;
    job.folder = folderOf(to);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!thread_.joinable()) startThread();
    }
    waiting_.push_back(size);
    counted = true;
    messages_.holdBehindNewOutput();
  } catch (...) {
    // Interrupted while it waited for room, or out of memory: the output goes, as any
    // unfinished one does, and nothing of it is left waiting.
    if (counted) waiting_.pop_back();
    job = PlacementJob();
    fileHooks.close(file);
    removeCreatedFile(from, CreatedIn::OutputFolder);
    throw;
  }
  waitingBytes_ += size;
  job.file = file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++submitted_;
  }
  if (thread_.joinable()) {
    jobsSubmitted_.notify_one();
  } else {
    // No thread could be started: the output is placed here and now, as one group.
    placeGroup(submitted_ - 1, submitted_);
    finished_ = submitted_;
  }
  return placedBefore;
}

int DurablePlacer::settle() {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  const int placed = settleUntil(false) + placedMeanwhile_;
  placedMeanwhile_ = 0;
  return placed;
}

void DurablePlacer::placeWaitingOutputs() {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  placedMeanwhile_ += settleUntil(true);
}

// The waiting jobs' names are written before they are submitted and only read meanwhile.
bool DurablePlacer::holds(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  for (uint64_t i = settled_; i < settled_ + waiting_.size(); ++i)
    if (ring_[i % kRingSize].from == path) return true;
  return false;
}

FILE* DurablePlacer::openWithRoom(FILE* (*open)(const std::string& path),
                                  const std::string& path) {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  FILE* file = open(path);
  if (file != nullptr || (errno != EMFILE && errno != ENFILE) || waiting_.empty()) return file;
  placeWaitingOutputs();
  return open(path);
}

void DurablePlacer::abandon() {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    abandoning_ = true;
  }
  jobsSubmitted_.notify_one();
  if (thread_.joinable()) thread_.join();
  stopHelpers();
  messages_.dropAll();
  waiting_.clear();
}

int DurablePlacer::finish() {
  const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
  const int placed = settleUntil(true) + placedMeanwhile_;
  placedMeanwhile_ = 0;
  stopThread();
  return placed;
}
