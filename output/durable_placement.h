// Durable placement beside the scan: a thread of the tool's own makes each finished output
// durable and moves it over the previous one, in groups, while the scan goes on with the
// next files. What the user sees is what a run that placed each file before scanning the
// next one shows: the messages printed while earlier outputs still wait are held back in the
// run's queue, and shown, in order, once those outputs are placed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/message_queue.h"
#include "platform/platform.h"
#include "output/output_side.h"

// One output handed to the placing thread. The placer's slots form a ring that the thread
// reads between the counts of jobs finished and submitted; a producer fills a slot (under
// the producers' lock) before it counts it submitted and empties it after the thread counted
// it finished, so no slot is used by both at once.
struct PlacementJob {
  FILE* file = nullptr;
  std::string from;
  std::string to;
  std::string folder;  // where `to` lies, synced after the renames
  bool placed = false;
  // Why it was not placed, or why the folder sync after it failed: the errno (0 with
  // `replaced`: another program put a file of its own under the name meanwhile), and whether
  // the call that failed was the move onto `to` rather than a call on `from`. The placing
  // thread notes only these, so that it never needs memory.
  bool failedOnTarget = false;
  int error = 0;
  bool replaced = false;
  bool folderSyncFailed = false;
  int folderError = 0;
};

// Closes an output that will not be placed and removes it under `path`, unless another
// program replaced it there meanwhile (that file is the other program's and stays).
void discardOwnOutput(FILE* file, const std::string& path);

// The placer of one run: the run owns it and hands it down to each file's rewrite. The
// placing thread only starts writeback, syncs, checks identity, closes, renames, removes and
// syncs the folder (with helpers for the syncs of a group); every message, and the count of
// files updated, stays with the producers, one at a time under their own lock.
class DurablePlacer : public OutputSide {
 public:
  // Messages printed while outputs wait are held in `messages`.
  explicit DurablePlacer(MessageQueue& messages) : messages_(messages) {}
  // Outputs that still wait (a run that could not finish) are discarded, never placed.
  ~DurablePlacer() override;
  DurablePlacer(const DurablePlacer&) = delete;
  DurablePlacer& operator=(const DurablePlacer&) = delete;

  // The run's queue: every message of a file goes through it.
  MessageQueue& messages() override { return messages_; }

  // Hands a complete new output to the placing thread: `file` holds its `size` bytes,
  // written and flushed; there it is synced, closed and moved from `from` over `to`, or,
  // when any of that fails, removed, unless another program replaced it under `from` (that
  // file is the other program's and stays). From now on messages are held back until it is
  // placed. The placer owns `file` from the call on: interrupted or out of memory before the
  // output is submitted, it closes and removes it before it passes the exception on.
  // Returns the count of earlier outputs moved into place while it waited for room.
  int handOver(FILE* file, const std::string& from, const std::string& to,
               uint64_t size) override;

  // Settles the outputs whose placing has ended, oldest first: a failed one gets its message
  // "Unable to create the file" and is not counted; then the messages held behind it are
  // shown. Waits only while the outputs and messages held back are more than the run may
  // keep waiting. Returns the count of outputs moved into place.
  int settle() override;

  // The same, waiting until no output waits any more; the placing thread then ends.
  int finish();

  // Places every waiting output now, so that what comes next reads the files as a run that
  // places each file before the next would have them. The count placed is returned by the
  // next settle or finish.
  void placeWaitingOutputs() override;

  // True when an output that waits lies under `path` (its temporary or working name): a file
  // whose own temporary or working name it is (names that differ only in case give the same
  // ones) places the waiting outputs before it touches that name.
  bool holds(const std::string& path) const override;

  // Opens or creates `path` through `open`. When that fails for lack of file descriptors
  // while outputs wait (they hold one each), every waiting output is placed first and the
  // call is made once more; errno is that of the last call.
  FILE* openWithRoom(FILE* (*open)(const std::string& path),
                     const std::string& path) override;

  // Lets up to `count` threads sync the outputs of a group at once (one by default); called
  // before the first hand-over.
  void syncWith(unsigned count) {
    const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
    syncThreads_ = count < 1 ? 1 : count;
  }

  // Keeps `count` descriptors for others (the workers that convert files ahead) out of
  // those the waiting outputs may hold; called before the first hand-over.
  void keepDescriptors(long count) {
    const std::lock_guard<std::recursive_mutex> producer(producerMutex_);
    keptForOthers_ = count;
  }

  // For an interrupted run: the group of outputs being placed is finished, the outputs still
  // waiting are discarded with the messages held behind them; the placing thread then ends.
  void abandon();

 private:
  // What the run may keep waiting before the scan waits for the placing thread.
  static constexpr size_t kMaxWaitingFiles = 64;
  static constexpr size_t kRingSize = kMaxWaitingFiles + 1;

  // The placing thread's side.
  void placeUntilStopped();
  void placeGroup(uint64_t from, uint64_t to);
  void syncGroup(uint64_t from, uint64_t to);
  void syncSomeOfGroup();
  void helpSync(uint64_t seen);
  void startHelpers();
  void stopHelpers();
  void syncFolders(uint64_t from, uint64_t to);
  void discardJobs(uint64_t from, uint64_t to);
  void startThread();
  void stopThread();

  // The scan's side.
  bool mustWait() const;
  int settleOldest();
  int settleUntil(bool all);

  MessageQueue& messages_;
  PlacementJob ring_[kRingSize];

  // Shared with the placing thread, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable jobsSubmitted_;
  std::condition_variable jobsFinished_;
  uint64_t submitted_ = 0;  // jobs handed over
  uint64_t finished_ = 0;   // jobs the thread is done with
  bool stopping_ = false;
  bool abandoning_ = false;  // an interrupted run: outputs not yet in a group are discarded
  bool scanWaits_ = false;   // the scan waits for an output to be placed
  std::thread thread_;

  // The group being synced, shared by the placing thread and its helpers under
  // `groupMutex_`; each output of it is taken by one thread through `groupNext_`.
  struct SyncedGroup {
    uint64_t from = 0;
    uint64_t to = 0;
  };
  std::mutex groupMutex_;
  std::condition_variable groupReady_;
  std::condition_variable groupDone_;
  SyncedGroup group_;
  std::atomic<uint64_t> groupNext_{0};
  uint64_t groupSerial_ = 0;
  size_t helpersBusy_ = 0;
  bool helpersStop_ = false;
  std::vector<std::thread> helpers_;

  // Held by every call of the producers' side (any thread that hands over outputs, settles
  // them or opens files with room made); the placing thread never takes it.
  mutable std::recursive_mutex producerMutex_;

  // Under `producerMutex_`: the sizes of the outputs not settled yet, oldest first
  // (the messages held behind each are in the queue, in the same order).
  std::deque<uint64_t> waiting_;
  uint64_t settled_ = 0;
  uint64_t waitingBytes_ = 0;
  size_t maxWaitingFiles_ = 0;  // set when the first output is handed over
  long keptForOthers_ = 0;
  unsigned syncThreads_ = 1;
  int placedMeanwhile_ = 0;     // placed outside a settle, told by the next one
};
