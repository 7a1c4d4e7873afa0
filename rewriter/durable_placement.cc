// The placing thread and the outputs that wait for it. The thread only starts writeback,
// syncs, closes, renames and removes; every message, and the count of files updated, stays
// with the scan's thread.
#include "rewriter/durable_placement.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "driver/message_output.h"
#include "platform/file_io.h"
#include "platform/platform.h"

namespace {

// Outputs are synced in groups: with many small files the disk then takes several of them
// at once, which costs far less than one after the other. The thread waits a moment for a
// group to gather, unless the scan itself waits for it.
constexpr uint64_t kGroupSize = 32;
constexpr std::chrono::milliseconds kGroupWait{3};

// What the run may keep waiting before the scan waits for the placing thread. Each waiting
// output holds a file descriptor, so fewer wait where the process may open few files: the
// rest of the run (standard streams, folder locks, report, input, temporary and working
// file, the folder sync, the translation library) keeps this many for itself.
constexpr size_t kMaxWaitingFiles = 64;
constexpr long kDescriptorsKept = 16;
constexpr uint64_t kMaxWaitingBytes = uint64_t{256} << 20;
constexpr size_t kMaxHeldText = size_t{1} << 20;

// One output handed to the thread. The slots form a ring that the thread reads between
// `finished` and `submitted`; the scan's thread fills a slot before it counts it submitted
// and empties it after the thread counted it finished, so no slot is used by both at once.
struct Job {
  FILE* file = nullptr;
  std::string from;
  std::string to;
  bool placed = false;
  // Why it was not placed, or why the folder sync after it failed: the path and the errno
  // (0 with `replaced`: another program put a file of its own under the name meanwhile).
  std::string failedPath;
  int error = 0;
  bool replaced = false;
  std::string folderSyncFailed;
  int folderError = 0;
};
constexpr size_t kRingSize = kMaxWaitingFiles + 1;
Job ring[kRingSize];

std::mutex mutex;
std::condition_variable jobsSubmitted;
std::condition_variable jobsFinished;
uint64_t submitted = 0;  // jobs handed over
uint64_t finished = 0;   // jobs the thread is done with
bool stopping = false;
bool abandoning = false;  // an interrupted run: outputs not yet in a group are discarded
bool scanWaits = false;  // the scan waits for an output to be placed
std::thread placer;

// Seen by the scan's thread only: the outputs not settled yet, oldest first, each with the
// messages printed after it was handed over.
struct WaitingOutput {
  uint64_t size = 0;
  HeldMessages after;
};
std::deque<WaitingOutput> waiting;
uint64_t settled = 0;
uint64_t waitingBytes = 0;
size_t maxWaitingFiles = 0;  // set when the first output is handed over
int placedMeanwhile = 0;     // placed outside a settle, told by the next one

void noteFailure(Job& job, const std::string& path) {
  job.placed = false;
  job.failedPath = path;
  job.error = errno;
}

// Synced and closed, its identity noted before the descriptor goes.
FileIdentity syncAndClose(Job& job, bool& known) {
  FileIdentity identity;
  known = identityOfOpenFile(job.file, identity);
  job.placed = fileHooks.sync(job.file);
  if (!job.placed) noteFailure(job, job.from);
  if (!fileHooks.close(job.file) && job.placed) noteFailure(job, job.from);
  job.file = nullptr;
  return identity;
}

// True when `path` still names the file that was synced: on a folder that could not be
// locked, another run may have removed it and created a file of its own under the name.
bool stillOurs(const std::string& path, const FileIdentity& synced, bool known) {
  FileIdentity now;
  return !known || (identityOfEntry(path, now) && now == synced);
}

// The folder an output lies in, as its path names it.
std::string folderOf(const std::string& path) {
  const size_t separator = path.rfind(kPathSeparator);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// After the renames, each folder they were made in is synced once, so that they survive a
// crash before any of them counts as placed.
void syncFolders(uint64_t from, uint64_t to) {
  std::string lastFolder;
  for (uint64_t i = from; i < to; ++i) {
    Job& job = ring[i % kRingSize];
    if (!job.placed) continue;
    std::string folder = folderOf(job.to);
    if (folder == lastFolder) continue;
    if (!fileHooks.syncFolder(folder.c_str())) {
      job.folderError = errno;
      job.folderSyncFailed = folder;
    }
    lastFolder = std::move(folder);
  }
}

// Each group: the writing of every output of it started first, so the disk takes them
// together, then each synced, then each moved into place, then their folder synced. The
// renames keep the order in which the outputs were handed over.
void placeGroup(uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) startWriteback(ring[i % kRingSize].file);
  FileIdentity synced[kRingSize];
  bool known[kRingSize];
  for (uint64_t i = from; i < to; ++i)
    synced[i - from] = syncAndClose(ring[i % kRingSize], known[i - from]);
  for (uint64_t i = from; i < to; ++i) {
    Job& job = ring[i % kRingSize];
    const bool ours = stillOurs(job.from, synced[i - from], known[i - from]);
    if (job.placed && !ours) {
      job.placed = false;
      job.replaced = true;
      job.failedPath = job.from;
    }
    if (job.placed && !fileHooks.replace(job.from.c_str(), job.to.c_str()))
      noteFailure(job, job.to);
    // What another program put under the name is its own: it stays.
    if (!job.placed && ours) fileHooks.remove(job.from.c_str());
  }
  syncFolders(from, to);
}

// An interrupted run: outputs that no group took are closed and removed, never placed.
void discardJobs(uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) {
    Job& job = ring[i % kRingSize];
    FileIdentity identity;
    const bool known = identityOfOpenFile(job.file, identity);
    fileHooks.close(job.file);
    job.file = nullptr;
    job.placed = false;
    if (stillOurs(job.from, identity, known)) fileHooks.remove(job.from.c_str());
  }
}

void placeUntilStopped() {
  keepInterruptsFromThisThread();
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    jobsSubmitted.wait(lock, [] { return stopping || finished != submitted; });
    if (abandoning) {
      discardJobs(finished, submitted);
      finished = submitted;
      jobsFinished.notify_all();
    }
    if (finished == submitted) return;
    jobsSubmitted.wait_for(lock, kGroupWait, [] {
      return stopping || scanWaits || submitted - finished >= kGroupSize;
    });
    const uint64_t from = finished;
    const uint64_t to = submitted;
    lock.unlock();
    placeGroup(from, to);
    lock.lock();
    finished = to;
    jobsFinished.notify_all();
  }
}

// Starts the placing thread; where the system has no thread to give, placing stays with the
// scan's thread.
void startPlacer() {
  stopping = false;
  abandoning = false;
  try {
    placer = std::thread(placeUntilStopped);
  } catch (const std::system_error&) {
  }
}

size_t heldTextSize() {
  size_t total = 0;
  for (const WaitingOutput& output : waiting) total += output.after.output.size();
  return total;
}

bool mustWait() {
  return waiting.size() >= maxWaitingFiles || waitingBytes > kMaxWaitingBytes ||
         heldTextSize() > kMaxHeldText;
}

// The oldest waiting output, once the thread is done with it: its verdict, then the
// messages held behind it. Messages printed from now on are held behind the newest output.
int settleOldest() {
  heldMessages = nullptr;
  Job& job = ring[settled % kRingSize];
  WaitingOutput& output = waiting.front();
  const bool placed = job.placed;
  if (!placed) {
    printMessage(MessageId::CannotCreateFile, {kToolName, job.to});
    printFileDiagnostic(job.failedPath, job.replaced
                                            ? "replaced by another program, not moved into place"
                                            : systemReason(job.error));
  }
  if (!job.folderSyncFailed.empty())
    printFileDiagnostic(job.folderSyncFailed, systemReason(job.folderError));
  writeHeldMessages(output.after);
  job = Job();
  waitingBytes -= output.size;
  waiting.pop_front();
  ++settled;
  heldMessages = waiting.empty() ? nullptr : &waiting.back().after;
  return placed ? 1 : 0;
}

int settle(bool all) {
  int placed = 0;
  while (!waiting.empty()) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (finished == settled) {
        if (!all && !mustWait()) break;
        scanWaits = true;
        jobsSubmitted.notify_one();
        // Looked at now and then: an interrupt cannot wake a waiting thread itself.
        while (!jobsFinished.wait_for(lock, std::chrono::milliseconds(20),
                                      [] { return finished != settled; })) {
          if (interruptRequested()) {
            scanWaits = false;
            throw RunInterrupted();
          }
        }
        scanWaits = false;
      }
    }
    placed += settleOldest();
  }
  return placed;
}

}  // namespace

int placeDurably(FILE* file, std::string from, std::string to, uint64_t size) {
  if (maxWaitingFiles == 0) {
    const long room = openFileLimit() - kDescriptorsKept;
    maxWaitingFiles = room < 1 ? 1 : room > long{kMaxWaitingFiles} ? kMaxWaitingFiles
                                                                    : static_cast<size_t>(room);
  }
  // The ring has room for one more only while fewer than the most outputs wait.
  int placedBefore;
  try {
    placedBefore = settle(false);
  } catch (...) {
    // Interrupted while it waited for room: the output goes, as any unfinished one does.
    fileHooks.close(file);
    fileHooks.remove(from.c_str());
    throw;
  }
  WaitingOutput& output = waiting.emplace_back();
  output.size = size;
  waitingBytes += size;
  Job& job = ring[submitted % kRingSize];
  job.file = file;
  job.from = std::move(from);
  job.to = std::move(to);
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++submitted;
    if (!placer.joinable()) startPlacer();
  }
  if (placer.joinable()) {
    jobsSubmitted.notify_one();
  } else {
    // No thread could be started: the output is placed here and now, as one group.
    placeGroup(submitted - 1, submitted);
    finished = submitted;
  }
  heldMessages = &output.after;
  return placedBefore;
}

int settlePlacements() {
  const int placed = settle(false) + placedMeanwhile;
  placedMeanwhile = 0;
  return placed;
}

void placeWaitingOutputs() { placedMeanwhile += settle(true); }

FILE* openWithRoom(FILE* (*open)(const std::string& path), const std::string& path) {
  FILE* file = open(path);
  if (file != nullptr || (errno != EMFILE && errno != ENFILE) || waiting.empty()) return file;
  placeWaitingOutputs();
  return open(path);
}

void abandonPlacements() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    abandoning = true;
  }
  jobsSubmitted.notify_one();
  if (placer.joinable()) placer.join();
  heldMessages = nullptr;
  waiting.clear();
}

int finishPlacements() {
  const int placed = settle(true) + placedMeanwhile;
  placedMeanwhile = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  jobsSubmitted.notify_one();
  if (placer.joinable()) placer.join();
  return placed;
}
