// The workers that convert files ahead, and the turn of each file: its result kept or the file
// converted again.
#include "driver/side_by_side.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "driver/arguments.h"
#include "output/ahead_rule.h"
#include "output/kept_output.h"
#include "output/message_queue.h"
#include "output/report_file.h"
#include "platform/platform.h"
#include "rewriter/section_parts.h"

namespace {

// Each file converted ahead holds its output in memory, so the inputs the workers convert at
// once are bounded in bytes, however many workers there are (each at most kLargestInputAhead,
// output/ahead_rule.h).
constexpr uint64_t kAheadInputBytes = uint64_t{8} << 20;
// Descriptors a worker may hold at once (input, existing output, temporary and working file),
// and the files converted ahead that may wait for their turn, per worker (each holds its
// output open).
constexpr long kDescriptorsPerWorker = 4;
constexpr size_t kFilesAheadPerWorker = 2;
// Threads that sync the outputs of a group at once: the disk takes eight small syncs at once
// in far less time than four pairs; with one job, four (the scan's outputs come slower).
constexpr size_t kMostSyncs = 8;
constexpr unsigned kSyncsWithOneJob = 4;
// A worker keeps its buffers from file to file (mapping and unmapping them for each file
// makes every thread wait for the process's memory map), unless a file made them large:
// after an input above this size they go back to the system.
constexpr uint64_t kLargestInputKeepingBuffers = uint64_t{1} << 20;

// Memory that runs short on the scan's thread while workers hold some ends every worker, each
// giving its buffers back, and the allocation is tried again: the run goes on as one job
// would. Global by design: the allocator's handler reaches nothing else.
std::atomic<bool> memoryShort{false};
std::atomic<int> workersHoldingMemory{0};
thread_local bool onWorker = false;
// How long the scan's thread waits for the workers to give their memory back; past it (a
// worker waits for a lock that thread holds) the allocation fails as it would have.
constexpr int kGiveBackWaitMs = 1000;

// A file handed to the workers.
struct AheadFile {
  enum class Stage { Queued, Converting, Done };
  Stage stage = Stage::Queued;
  std::unique_ptr<ScanContext> scan;
  std::unique_ptr<KeptOutput> kept;
  AheadFacts facts;      // what the worker found of the file before it took it
  bool givenUp = false;  // the worker could not finish it: it is converted in its turn
};

// The worker threads and the files queued for them, and the parts of a long section that the
// file in its turn hands them (taken first: the scan waits for them). Each worker owns its
// scan state and buffers; what they share is the queues and the results, under `mutex_`.
class AheadConversions : public PartWorkers {
 public:
  // `keepEvents`: the run's queue has followers, who hear in each file's turn what it showed.
  AheadConversions(const ScanContext& run, const std::vector<std::string>& inPaths,
                   const std::vector<std::string>& outPaths,
                   const std::vector<bool>& namesTakenBefore, const FolderEntries& entries,
                   size_t workers, bool keepEvents)
      : keepEvents_(keepEvents),
        entries_(entries),
        dialect_(run.dialect),
        version_(run.generatorVersion),
        handlers_(run.handlers),
        inPaths_(inPaths),
        outPaths_(outPaths),
        namesTakenBefore_(namesTakenBefore) {
    try {
      for (size_t i = 0; i < workers; ++i) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (i < kMostPartThreads) ++partThreadsLeft_;
        }
        try {
          threads_.emplace_back(&AheadConversions::work, this, i < kMostPartThreads);
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (i < kMostPartThreads) --partThreadsLeft_;
          throw;
        }
      }
    } catch (const std::exception&) {
      // Fewer threads than asked for: the files no worker takes are converted in their turn.
    }
  }

  // The workers stop; every result not taken is discarded with its files.
  ~AheadConversions() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    budgetFreed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  bool running() const { return !threads_.empty(); }

  size_t partThreads() const override { return std::min(threads_.size(), kMostPartThreads); }

  bool offerPart(std::shared_ptr<PartJob> job) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || memoryShort || partThreadsLeft_ == 0) return false;
      parts_.push_back(std::move(job));
    }
    // Only some workers take parts: every one is woken, so that one of those hears of it.
    queued_.notify_all();
    return true;
  }

  // Wakes the workers that wait, so that they see memory has run short.
  void wake() {
    queued_.notify_all();
    budgetFreed_.notify_all();
  }

  // No file is converted ahead from now on until `resume`: a large file converted in its
  // turn has the memory to itself. Returns once the conversions under way have ended.
  void pause() {
    std::unique_lock<std::mutex> lock(mutex_);
    paused_ = true;
    while (!converted_.wait_for(lock, std::chrono::milliseconds(20),
                                [this] { return converting_ == 0; }))
      if (interruptRequested()) throw RunInterrupted();
  }

  void resume() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      paused_ = false;
    }
    queued_.notify_all();
  }

  void queue(size_t index) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      files_[index] = std::make_unique<AheadFile>();
      waiting_.push_back(index);
    }
    queued_.notify_one();
  }

  // The result for `index`, once a worker has it; null when no worker began it (none will).
  std::unique_ptr<AheadFile> take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto found = files_.find(index);
    if (found == files_.end()) return nullptr;
    AheadFile& file = *found->second;
    if (file.stage == AheadFile::Stage::Queued) {
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), index));
      files_.erase(found);
      return nullptr;
    }
    // Looked at now and then: an interrupt cannot wake a waiting thread itself. Only the end
    // of this file wakes it.
    awaited_ = index;
    while (file.stage != AheadFile::Stage::Done)
      if (!converted_.wait_for(lock, std::chrono::milliseconds(20),
                               [&file] { return file.stage == AheadFile::Stage::Done; }))
        if (interruptRequested()) {
          awaited_ = kNoFile;
          throw RunInterrupted();
        }
    awaited_ = kNoFile;
    std::unique_ptr<AheadFile> result = std::move(found->second);
    files_.erase(found);
    return result;
  }

 private:
  void work(bool takesParts) {
    keepInterruptsFromThisThread();
    onWorker = true;
    // Counted until its buffers are gone (declared first, so it goes last).
    ++workersHoldingMemory;
    struct Holding {
      ~Holding() { --workersHoldingMemory; }
    } holding;
    std::unique_ptr<OutputMemory> memory;
    std::unique_lock<std::mutex> lock(mutex_);
    struct Leaving {
      size_t& partsLeft;
      bool takesParts;
      // Under the lock, which is held whenever the loop ends.
      ~Leaving() {
        if (takesParts) --partsLeft;
      }
    } leaving{partThreadsLeft_, takesParts};
    for (;;) {
      queued_.wait(lock, [this, takesParts] {
        return stopping_ || memoryShort || (takesParts && !parts_.empty()) ||
               (!paused_ && !waiting_.empty());
      });
      if (stopping_ || memoryShort) return;
      if (takesParts && !parts_.empty()) {
        std::shared_ptr<PartJob> part = std::move(parts_.front());
        parts_.pop_front();
        lock.unlock();
        const bool memoryLeft = runPart(*part);
        part.reset();
        lock.lock();
        // Memory ran short: this worker ends, as after a file, its part given back.
        if (!memoryLeft) return;
        continue;
      }
      const size_t index = waiting_.front();
      waiting_.pop_front();
      AheadFile& file = *files_[index];
      file.stage = AheadFile::Stage::Converting;
      ++converting_;
      lock.unlock();
      bool outOfMemory = false;
      try {
        file.facts = aheadFactsOf(inPaths_[index], outPaths_[index], namesTakenBefore_[index],
                                  &entries_);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;  // facts unknown: the file's turn converts it alone
      }
      lock.lock();
      const bool ahead = !outOfMemory && turnFor(file.facts) == Turn::Ahead &&
                         reserve(lock, file.facts.inputSize);
      lock.unlock();
      if (ahead)
        outOfMemory = !convert(file, index, memory);
      else
        file.givenUp = true;
      lock.lock();
      if (ahead) reservedBytes_ -= file.facts.inputSize;
      budgetFreed_.notify_all();
      file.stage = AheadFile::Stage::Done;
      --converting_;
      // The scan waits for one file, or, paused, for every conversion to end.
      if (index == awaited_ || (paused_ && converting_ == 0)) converted_.notify_all();
      // Memory ran short: this worker ends, giving back its buffers to the file whose turn
      // it is, and the run goes on with fewer workers.
      if (outOfMemory || memoryShort) return;
    }
  }

  // Converts one file from the fresh state into a kept output; gives it up where it would
  // depend on the files before it or the run's placer, and when the run is interrupted or
  // fails in any other way (the file's turn then tells). False when memory ran out.
  bool convert(AheadFile& file, size_t index, std::unique_ptr<OutputMemory>& memory) {
    bool outOfMemory = false;
    try {
      if (!memory) memory = std::make_unique<OutputMemory>();
      file.scan = std::make_unique<ScanContext>();
      file.scan->dialect = dialect_;
      file.scan->generatorVersion = version_;
      file.scan->handlers = handlers_;
      file.kept = std::make_unique<KeptOutput>(inPaths_[index], file.facts.inputSize, &entries_);
      if (keepEvents_) file.kept->messages().keepShownEvents();
      processFdcFile(*file.scan, inPaths_[index], outPaths_[index], *file.kept, *memory);
      if (file.facts.inputSize > kLargestInputKeepingBuffers) memory.reset();
      // The lists are of no use any more: the next file starts its own sections.
      emptyList(file.scan->stateList);
      emptyList(file.scan->transitionList);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (...) {
      // Given up (ConvertInTurn), interrupted or anything else: the file is converted in its
      // turn, and ends the run there if it must, as one after the other.
      file.givenUp = true;
    }
    if (outOfMemory || file.givenUp) {
      file.givenUp = true;
      memory.reset();
      if (file.kept) file.kept->discard();
    }
    if (outOfMemory) {
      // What the file holds goes now, not once its turn comes.
      file.scan.reset();
      file.kept.reset();
    }
    return !outOfMemory;
  }

  // Sets aside `reserved` bytes of the memory that files converted ahead may take at once,
  // waiting while others hold it; false when the workers stop meanwhile.
  bool reserve(std::unique_lock<std::mutex>& lock, uint64_t reserved) {
    budgetFreed_.wait(lock, [&] {
      return stopping_ || memoryShort || reservedBytes_ == 0 ||
             reservedBytes_ + reserved <= kAheadInputBytes;
    });
    if (stopping_ || memoryShort) return false;
    reservedBytes_ += reserved;
    return true;
  }

  const bool keepEvents_;
  const FolderEntries& entries_;
  const MarkerDialect dialect_;
  const std::string version_;
  const StateHandlers* const handlers_;
  const std::vector<std::string>& inPaths_;
  const std::vector<std::string>& outPaths_;
  const std::vector<bool>& namesTakenBefore_;
  static constexpr size_t kNoFile = SIZE_MAX;
  size_t awaited_ = kNoFile;  // the file whose end the scan waits for

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable converted_;
  std::condition_variable budgetFreed_;
  std::deque<size_t> waiting_;  // queued, not begun, oldest first
  std::deque<std::shared_ptr<PartJob>> parts_;  // parts offered, not begun
  size_t partThreadsLeft_ = 0;  // the workers that take parts and have not ended
  std::unordered_map<size_t, std::unique_ptr<AheadFile>> files_;
  uint64_t reservedBytes_ = 0;  // input bytes of the files being converted ahead
  size_t converting_ = 0;
  bool paused_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Global by design: the allocator's handler reaches the workers only through it.
std::atomic<AheadConversions*> liveConversions{nullptr};

// The allocator's handler while workers run. On the scan's thread: the workers are asked to
// end and give their memory back, and once none holds any the allocation is tried again. On a
// worker, or once no worker is left to give any back, the allocation fails.
void giveMemoryToTheScan() {
  if (onWorker || workersHoldingMemory == 0) throw std::bad_alloc();
  memoryShort = true;
  for (int waited = 0; waited < kGiveBackWaitMs && workersHoldingMemory > 0; ++waited) {
    if (AheadConversions* conversions = liveConversions) conversions->wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (workersHoldingMemory > 0) throw std::bad_alloc();
}

// The handler is in force while the workers live.
struct MemoryForTheScan {
  std::new_handler previous;
  explicit MemoryForTheScan(AheadConversions& conversions)
      : previous(std::set_new_handler(giveMemoryToTheScan)) {
    liveConversions = &conversions;
  }
  ~MemoryForTheScan() {
    std::set_new_handler(previous);
    liveConversions = nullptr;
  }
};

// ASCII case folded: names a case-insensitive folder takes for one.
std::string folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// True for each file whose temporary or working name is that of a file before it (inputs
// whose names differ only in case): it is converted in its turn, after those are placed.
std::vector<bool> namesTakenBefore(const std::vector<std::string>& outPaths) {
  std::vector<bool> taken(outPaths.size(), false);
  std::unordered_map<std::string, size_t> seen;
  for (size_t i = 0; i < outPaths.size(); ++i) {
    for (const std::string& name :
         {folded(temporaryPathFor(outPaths[i])), folded(workingPathFor(outPaths[i]))}) {
      if (!seen.emplace(name, i).second) taken[i] = true;
    }
  }
  return taken;
}

// How many workers a run of the files `inPaths` takes for `jobs`: no more than the descriptors
// allow, nor than the files, or than the threads that take parts where one of the files may
// be recognised in parts.
size_t workersFor(int jobs, const std::vector<std::string>& inPaths) {
  if (jobs <= 1) return 0;
  const size_t most = std::min(static_cast<size_t>(jobs), static_cast<size_t>(mostFilesAtOnce()));
  if (inPaths.size() >= std::min(most, kMostPartThreads)) return std::min(most, inPaths.size());
  for (const std::string& path : inPaths) {
    uint64_t size = 0;
    if (fileSizeOf(path, size) && mayGoInParts(size)) return std::min(most, kMostPartThreads);
  }
  return inPaths.size();
}

// In its turn: a file converted ahead whose reads held is told and handed on; any other file
// is converted now from the real state `scan`, with no worker beside it where the rule says
// so of the facts its worker found, or of those found now when no worker took it. Returns
// the count of outputs placed meanwhile.
int convertInTurn(std::unique_ptr<AheadFile> ahead, const std::string& inPath,
                  const std::string& outPath, bool namesTakenBefore,
                  AheadConversions& conversions, ScanContext& scan, RunOutputs& outputs) {
  if (ahead && !ahead->givenUp && freshStartHolds(*ahead->scan, scan)) {
    outputs.placer.messages().replay(ahead->kept->messages().takeCaptured());
    passOn(scan, *ahead->scan);
    const int placed = ahead->kept->handOnTo(outputs.placer);
    return placed + outputs.placer.settle();
  }
  if (ahead) ahead->kept.reset();  // its files go before the names are used again
  if (!conversions.running() ||
      turnFor(ahead ? ahead->facts
                    : aheadFactsOf(inPath, outPath, namesTakenBefore,
                                   &outputs.placer.entries())) !=
          Turn::InTurnAlone)
    return processFdcFile(scan, inPath, outPath, outputs);
  conversions.pause();
  struct Resume {
    AheadConversions& conversions;
    ~Resume() { conversions.resume(); }
  } resume{conversions};
  return processFdcFile(scan, inPath, outPath, outputs);
}

}  // namespace

int mostFilesAtOnce() {
  // Beside what one-file-at-a-time conversion and the waiting outputs keep.
  const long room = openFileLimit() - 32;
  const long perWorker = kDescriptorsPerWorker + static_cast<long>(kFilesAheadPerWorker);
  const long byDescriptors = room > 0 ? room / (2 * perWorker) : 0;
  return static_cast<int>(std::min(byDescriptors, static_cast<long>(kMaxJobs)));
}

int aheadInputMiB() { return static_cast<int>(kAheadInputBytes >> 20); }

int convertSideBySide(const std::vector<std::string>& names, const std::string& dirIn,
                      const std::string& dirOut, int jobs, ScanContext& scan,
                      ReportFile& report, RunOutputs& outputs) {
  std::vector<std::string> inPaths, outPaths;
  for (const std::string& name : names) {
    inPaths.push_back(joinPath(dirIn, name));
    outPaths.push_back(joinPath(dirOut, name));
  }
  // Where the run holds the output folder, what it held tells which names need a look.
  if (leftoversRemovable(CreatedIn::OutputFolder)) outputs.placer.takeEntries(dirOut, names);
  const size_t workers = workersFor(jobs, inPaths);
  // One job: every file in its turn, as the only way there is; no name is looked at twice.
  const std::vector<bool> takenBefore =
      workers > 0 ? namesTakenBefore(outPaths) : std::vector<bool>(names.size(), false);
  if (workers > 0) giveBackLargeBlocks();
  // Several threads sync as many files as are converted at once, and several with one job.
  outputs.placer.syncWith(workers > 0 ? static_cast<unsigned>(std::min(workers, kMostSyncs))
                                      : kSyncsWithOneJob);
  outputs.placer.keepDescriptors(
      static_cast<long>(workers) * (kDescriptorsPerWorker + kFilesAheadPerWorker));
  memoryShort = false;
  AheadConversions ahead(scan, inPaths, outPaths, takenBefore, outputs.placer.entries(), workers,
                         outputs.placer.messages().followed());
  const MemoryForTheScan memoryForTheScan(ahead);
  // The file in its turn hands the parts of a long section to the same workers.
  struct PartsOfTheScan {
    ScanContext& scan;
    ~PartsOfTheScan() { scan.partWorkers = nullptr; }
  } partsOfTheScan{scan};
  if (ahead.running()) scan.partWorkers = &ahead;
  const size_t filesAhead = ahead.running() ? workers * kFilesAheadPerWorker : 0;
  int updated = 0;
  size_t considered = 1;  // the first file is converted in its turn
  for (size_t i = 0; i < names.size(); ++i) {
    stopIfInterrupted();
    report.open(dirIn, outputs.placer);
    outputs.placer.messages().print(MessageId::Analysing, {kToolName, names[i]});
    // Files ahead are handed to the workers once the report has its working name; a worker
    // takes one only where the rule lets it (output/ahead_rule.h).
    for (; considered < names.size() && considered <= i + filesAhead; ++considered)
      ahead.queue(considered);
    updated += convertInTurn(ahead.take(i), inPaths[i], outPaths[i], takenBefore[i], ahead,
                             scan, outputs);
  }
  return updated;
}
