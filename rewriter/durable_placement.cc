// The placing thread and the outputs that wait for it. The thread only starts writeback,
// syncs, closes, renames and removes; every message, and the count of files updated, stays
// with the scan's thread.
#include "rewriter/durable_placement.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "driver/message_output.h"
#include "platform/file_io.h"

namespace {

// Outputs are synced in groups: with many small files the disk then takes several of them
// at once, which costs far less than one after the other. The thread waits a moment for a
// group to gather, unless the scan itself waits for it.
constexpr uint64_t kGroupSize = 32;
constexpr std::chrono::milliseconds kGroupWait{3};

// What the run may keep waiting before the scan waits for the placing thread.
constexpr size_t kMaxWaitingFiles = 64;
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
};
constexpr size_t kRingSize = kMaxWaitingFiles + 1;
Job ring[kRingSize];

std::mutex mutex;
std::condition_variable jobsSubmitted;
std::condition_variable jobsFinished;
uint64_t submitted = 0;  // jobs handed over
uint64_t finished = 0;   // jobs the thread is done with
bool stopping = false;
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

bool syncAndClose(FILE* file) {
  const bool synced = fileHooks.sync(file);
  return fileHooks.close(file) && synced;
}

// Each group: the writing of every output of it started first, so the disk takes them
// together, then each synced, then each moved into place. The renames keep the order in
// which the outputs were handed over.
void placeGroup(uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) startWriteback(ring[i % kRingSize].file);
  for (uint64_t i = from; i < to; ++i) {
    Job& job = ring[i % kRingSize];
    job.placed = syncAndClose(job.file);
    job.file = nullptr;
  }
  for (uint64_t i = from; i < to; ++i) {
    Job& job = ring[i % kRingSize];
    if (job.placed) job.placed = fileHooks.replace(job.from.c_str(), job.to.c_str());
    if (!job.placed) fileHooks.remove(job.from.c_str());
  }
}

void placeUntilStopped() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    jobsSubmitted.wait(lock, [] { return stopping || finished != submitted; });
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
  return waiting.size() >= kMaxWaitingFiles || waitingBytes > kMaxWaitingBytes ||
         heldTextSize() > kMaxHeldText;
}

// The oldest waiting output, once the thread is done with it: its verdict, then the
// messages held behind it. Messages printed from now on are held behind the newest output.
int settleOldest() {
  heldMessages = nullptr;
  Job& job = ring[settled % kRingSize];
  WaitingOutput& output = waiting.front();
  const bool placed = job.placed;
  if (!placed) printMessage(MessageId::CannotCreateFile, {kToolName, job.to});
  writeHeldMessages(output.after);
  job.from.clear();
  job.to.clear();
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
        jobsFinished.wait(lock, [] { return finished != settled; });
        scanWaits = false;
      }
    }
    placed += settleOldest();
  }
  return placed;
}

}  // namespace

int placeDurably(FILE* file, std::string from, std::string to, uint64_t size) {
  // The ring has room for one more only while fewer than the most outputs wait.
  const int placedBefore = settle(false);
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

int settlePlacements() { return settle(false); }

int finishPlacements() {
  const int placed = settle(true);
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  jobsSubmitted.notify_one();
  if (placer.joinable()) placer.join();
  return placed;
}
