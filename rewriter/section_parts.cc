// Parts of a long section: handed out ahead of the scan, recognised on the workers from an
// assumed start, and kept or recognised again in their turn.
#include "rewriter/section_parts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "output/message_output.h"
#include "output/message_queue.h"
#include "platform/platform.h"
#include "rewriter/record_templates.h"
#include "rewriter/run_options.h"

namespace {

// The bytes before a part that its worker recognises first, output thrown away, to learn the
// state the scan is likely in at the part's start: at most this many, and no more than a
// few parts' worth, so that tiny parts mostly start from the state they were handed out
// with, which tests both ways of a part's turn.
constexpr uint64_t kWarmUpBytes = uint64_t{8} << 10;
constexpr uint64_t kWarmUpParts = 4;
// A section is recognised in parts only when its input holds at least this many parts.
constexpr uint64_t kFewestParts = 4;
// The input of the parts handed out at once, whatever their count; and at most this many
// parts per thread.
constexpr uint64_t kPartInputAtOnce = uint64_t{2} << 20;
constexpr size_t kPartsPerThread = 2;
// Until the scan is in the section's body, it looks again after this many bytes.
constexpr uint64_t kLookStep = uint64_t{16} << 10;
// The bytes read at a time to find a line start, and at most beyond where it is looked for:
// a longer line ends the parts of its section, which would otherwise grow with it.
constexpr size_t kLineSearchBytes = 4096;
constexpr uint64_t kLongestLineSearch = uint64_t{64} << 10;
// The name of the stand-in element that makes a part's state list as empty as the scan's
// is: no listed name holds an apostrophe.
constexpr std::string_view kStandIn = "'";

// The states of the node tree's body, in which a section may go on in parts.
bool inBody(ScanState state) {
  return state >= ScanState::Body && state <= ScanState::ExitCopy;
}

// The scan's state where parts are handed out: a line start.
struct PartSnapshot {
  uint64_t offset = 0;
  CarriedState carried;
  ScanState state = ScanState::Body;
  bool capsuleWritten = false;
  bool statesListed = false;   // the state list is not empty
  bool inlineCounted = false;  // inlineStateCount is not zero
  MarkerDialect dialect = MarkerDialect::LegacyChains;
  std::string generatorVersion;
  const StateHandlers* handlers = nullptr;
  bool readingAgain = false;
};

// The counts and lists of a part start from nothing but what the scan's handlers read of
// them: whether the state list is empty (a stand-in element) and whether the inline count
// is zero.
void startCounts(ScanContext& ctx, bool statesListed, bool inlineCounted) {
  emptyList(ctx.stateList);
  emptyList(ctx.transitionList);
  ctx.transitionCount = ctx.choicePointCount = ctx.stateCount = ctx.guardCount = 0;
  ctx.operationCount = ctx.entryActionCount = ctx.exitActionCount = 0;
  ctx.inlineStateCount = inlineCounted ? 1 : 0;
  if (statesListed)
    appendElement(ctx.stateList, ModelElement{ElementKind::State, std::string(kStandIn), 0});
}

}  // namespace

class PartJob {
 public:
  enum Stage : int { Queued, Running, Done, TakenBack };
  std::atomic<int> stage{Queued};
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool finished = false;

  // The part: its bytes [start, end) of the file, and the state handed out with it.
  FILE* file = nullptr;
  uint64_t start = 0;
  uint64_t end = 0;
  std::shared_ptr<const PartSnapshot> from;

  // What the worker found: until it is complete, the part is given up.
  bool givenUp = true;
  ScanContext scan;  // the state the part leaves, its counts and lists
  CarriedState assumed;
  ScanState assumedState = ScanState::Body;
  bool assumedCapsule = false;
  bool assumedListed = false;
  bool assumedCounted = false;
  LineReader input;  // the bytes read, kept while the part may be committed
  std::string bytes;              // what the part wrote, write after write
  std::vector<uint32_t> writes;   // the size of each write
  PartNotes notes;
  LinesEnd ended = LinesEnd::Input;
  std::string lastLine;  // the header line that ended the section, if one did
  uint64_t consumed = 0;  // where the scan goes on after the part
};

namespace {

void keepWrite(void* context, std::string_view bytes) {
  PartJob& job = *static_cast<PartJob*>(context);
  job.bytes.append(bytes);
  job.writes.push_back(static_cast<uint32_t>(bytes.size()));
}

// The worker's side: the part's bytes, with the warm-up's before them, read where they lie;
// the warm-up from the snapshot, at the snapshot's own place where that is near enough (its
// state is then exact) or else at the first line start of the bytes before the part, then
// the part from what the warm-up left.
void recognisePart(PartJob& job) {
  const PartSnapshot& from = *job.from;
  const uint64_t warmUp = std::min(kWarmUpBytes, kWarmUpParts * runOptions.partSize);
  const uint64_t warmStart = job.start - std::min(warmUp, job.start - from.offset);
  const size_t size = static_cast<size_t>(job.end - warmStart);
  const size_t partAt = static_cast<size_t>(job.start - warmStart);
  LineReader& in = job.input;
  // The buffer of an earlier part is used again where it is large enough: each new one costs
  // the system fresh pages.
  if (in.capacity < size) {
    in.buffer.reset();
    in.buffer.reset(new char[size]);
    in.capacity = size;
  }
  if (readFileAt(job.file, warmStart, in.buffer.get(), size) != static_cast<long long>(size))
    return;
  in.bufferOffset = warmStart;
  in.filled = size;
  in.atEnd = true;
  size_t warmFrom = 0;
  if (warmStart != from.offset) {
    warmFrom = partAt;
    const size_t lineFeed = lineFeedOffset(in.buffer.get(), partAt);
    if (lineFeed != partAt) warmFrom = lineFeed + 1;
  }
  ScanContext& ctx = job.scan;
  ctx.dialect = from.dialect;
  ctx.generatorVersion = from.generatorVersion;
  ctx.handlers = from.handlers;
  ctx.readingAgain = from.readingAgain;
  copyCarried(ctx, from.carried);
  ctx.state = from.state;
  ctx.capsuleWritten = from.capsuleWritten;
  startCounts(ctx, from.statesListed, from.inlineCounted);
  PartNotes warmNotes;
  ctx.partNotes = &warmNotes;
  in.kept = &ctx.heldLine.untracked();
  OutputStream thrownAway;
  thrownAway.watchOnly = true;
  in.pos = warmFrom;
  in.end = partAt;
  std::string_view line;
  const LinesEnd warmed = scanLines(ctx, in, thrownAway, line);
  // The section ends before the part, or the part does not start at a line start.
  if (warmed != LinesEnd::Stop || in.pos != partAt || in.stopLost) return;
  in.atStop = false;

  job.assumedState = ctx.state;
  job.assumedCapsule = ctx.capsuleWritten;
  job.assumedListed = !ctx.stateList.items.empty();
  job.assumedCounted = ctx.inlineStateCount != 0;
  startCounts(ctx, job.assumedListed, job.assumedCounted);
  forgetAccess(ctx);
  copyCarried(job.assumed, ctx);
  ctx.partNotes = &job.notes;
  OutputStream out;
  out.watchOnly = true;
  out.watch = keepWrite;
  out.watchContext = &job;
  job.bytes.clear();
  job.writes.clear();
  job.bytes.reserve(size - partAt);
  in.end = size;
  const LinesEnd ended = scanLines(ctx, in, out, line);
  if (ended != LinesEnd::Input && ended != LinesEnd::Header) return;
  job.ended = ended;
  if (ended == LinesEnd::Header) job.lastLine.assign(line);
  job.consumed = readOffset(in);
  ctx.partNotes = nullptr;
  job.givenUp = false;
}

// The scan's side: the part is taken back if no worker began it, else waited for; true when
// the worker finished it.
bool settle(PartJob& job) {
  int queued = PartJob::Queued;
  if (job.stage.compare_exchange_strong(queued, PartJob::TakenBack)) return false;
  std::unique_lock<std::mutex> lock(job.mutex);
  // Looked at now and then: an interrupt cannot wake a waiting thread itself.
  while (!job.doneSignal.wait_for(lock, std::chrono::milliseconds(20),
                                  [&job] { return job.finished; }))
    stopIfInterrupted();
  return true;
}

// True when the part, recognised from its assumed start, gives what the scan gives from
// `ctx`.
bool startHolds(ScanContext& ctx, const PartJob& job) {
  const ScanContext& part = job.scan;
  if (job.givenUp || ctx.state != job.assumedState || ctx.capsuleWritten != job.assumedCapsule ||
      ctx.stateList.items.empty() == job.assumedListed ||
      (ctx.inlineStateCount != 0) != job.assumedCounted)
    return false;
  // Whoever follows the section's bytes as they are written sees whether states are listed
  // and counted inline: a part that changes that is not kept.
  if (!job.assumedListed && !job.assumedCounted &&
      (!part.stateList.items.empty() || part.inlineStateCount != 0))
    return false;
  if (!assumedStartHolds(part, job.assumed, ctx)) return false;
  // The part looked names up in its own lists only: the section's list takes its states
  // again at the commit, as it would have taken them, but a chain the part did not find must
  // not be in the section's list either.
  const size_t standIns = job.assumedListed ? 1 : 0;
  if (job.assumedCounted && job.notes.stateRecords.size() + standIns != part.stateList.items.size())
    return false;
  for (const std::string& name : job.notes.chainNames)
    if (findElement(ctx.transitionList, name) != nullptr) return false;
  return true;
}

// The part's writes replayed into the section's stream, from where the last replay ended up
// to a byte of the part's output where a write begins: writes that fit in the stream's buffer
// together are copied there together, as they would be one by one; the write that does not
// fit hands the buffer on, as it would have.
struct Replay {
  const PartJob& job;
  OutputStream& out;
  size_t write = 0;   // the next write
  uint64_t at = 0;    // where it begins in the part's output
  void to(uint64_t until) {
    const std::vector<uint32_t>& writes = job.writes;
    while (write < writes.size() && at < until) {
      if (out.failed) return skip(until);
      const size_t room = out.capacity - out.used;
      size_t together = 0;
      size_t next = write;
      for (; next < writes.size() && at + together + writes[next] <= until &&
             together + writes[next] <= room;
           ++next)
        together += writes[next];
      if (together == 0) together = writes[next++];
      writeBytes(out, std::string_view(job.bytes.data() + at, together));
      at += together;
      write = next;
    }
  }
  // The writes up to `until` are not the section's.
  void skip(uint64_t until) {
    while (write < job.writes.size() && at < until) at += job.writes[write++];
  }
};

// What a kept part gives enters the section: its writes as the scan made them (so that the
// stream hands its bytes on where it would have), its counts, elements, console lines and the
// state it leaves. Every state it asked its list to take, taken or passed over, the section's
// list is asked to take in its place; where STATE records are written inline, the record
// follows the section's answer: the part's written where the section's list takes the state
// too, left out where it does not, and written where only the section's takes it.
void commit(ScanContext& ctx, PartJob& job, OutputStream& out) {
  ScanContext& part = job.scan;
  const bool inlineRecords = job.assumedCounted;
  Replay replay{job, out};
  if (!inlineRecords) replay.to(job.bytes.size());
  // One element refilled for each, its name's memory kept.
  ModelElement each;
  const auto refill = [&each](const ListedElement& element) -> const ModelElement& {
    each.kind = element.kind();
    each.name.assign(element.name());
    each.branchId = element.branchId;
    return each;
  };
  const ListedElements& listed = part.stateList.items;
  const std::vector<PassedOverState>& passedOver = job.notes.statesPassedOver;
  const std::vector<StateRecordBytes>& records = job.notes.stateRecords;
  const size_t first = job.assumedListed ? 1 : 0;
  size_t next = 0;
  for (size_t i = first; i <= listed.size(); ++i) {
    for (; next < passedOver.size() && passedOver[next].listedBefore == i; ++next) {
      const PassedOverState& over = passedOver[next];
      if (inlineRecords) replay.to(over.writtenBefore);
      if (appendUnlessOtherKind(ctx.stateList, over.element) && inlineRecords) {
        writeRecord<StateRecord>(out, over.element.name, over.element.branchId,
                                 over.element.name);
        ++ctx.inlineStateCount;
      }
    }
    if (i == listed.size()) break;
    if (!inlineRecords) {
      appendUnlessOtherKind(ctx.stateList, refill(listed[i]));
      continue;
    }
    const StateRecordBytes& record = records[i - first];
    replay.to(record.from);
    if (appendUnlessOtherKind(ctx.stateList, refill(listed[i]))) {
      replay.to(record.to);
      ++ctx.inlineStateCount;
    } else {
      replay.skip(record.to);
    }
  }
  replay.to(job.bytes.size());
  ctx.transitionCount += part.transitionCount;
  ctx.choicePointCount += part.choicePointCount;
  ctx.stateCount += part.stateCount;
  ctx.guardCount += part.guardCount;
  ctx.operationCount += part.operationCount;
  ctx.entryActionCount += part.entryActionCount;
  ctx.exitActionCount += part.exitActionCount;
  // The inline count the part started from, and its records, are counted above.
  if (inlineRecords) ctx.inlineStateCount += part.inlineStateCount - 1 - records.size();
  else ctx.inlineStateCount += part.inlineStateCount;
  for (const ListedElement& element : part.transitionList.items)
    appendElement(ctx.transitionList, element.kind(), element.name(), element.branchId);
  for (const std::string& notice : job.notes.notices) {
    if (ctx.messages != nullptr)
      ctx.messages->printRaw(notice);
    else
      printRaw(notice);
  }
  takeOverPart(ctx, part);
  ctx.state = part.state;
  ctx.capsuleWritten = part.capsuleWritten;
}

}  // namespace

bool mayGoInParts(uint64_t inputSize) { return inputSize / kFewestParts >= runOptions.partSize; }

bool runPart(PartJob& job) {
  int queued = PartJob::Queued;
  if (!job.stage.compare_exchange_strong(queued, PartJob::Running)) return true;
  bool memoryLeft = true;
  try {
    recognisePart(job);
  } catch (const std::bad_alloc&) {
    memoryLeft = false;
  } catch (...) {
  }
  if (!memoryLeft || job.givenUp) {
    job.givenUp = true;
    job.input.buffer.reset();
    std::string().swap(job.bytes);
    std::vector<uint32_t>().swap(job.writes);
    emptyList(job.scan.stateList);
    emptyList(job.scan.transitionList);
  }
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.finished = true;
    job.stage = PartJob::Done;
  }
  job.doneSignal.notify_all();
  return memoryLeft;
}

SectionParts::SectionParts(ScanContext& ctx, LineReader& in) {
  // Parts read the input where they lie, which replaced reads (a test's) would not see.
  if (ctx.partWorkers == nullptr || ctx.partNotes != nullptr || in.file == nullptr ||
      fileHooks.read != platformFileHooks.read || ctx.partWorkers->partThreads() == 0)
    return;
  FileVersion version;
  if (!versionOfOpenFile(in.file, version)) return;
  const uint64_t at = readOffset(in);
  partSize_ = runOptions.partSize;
  size_ = version.size;
  if (size_ < at || !mayGoInParts(size_ - at)) return;
  workers_ = ctx.partWorkers;
  in_ = &in;
  file_ = in.file;
  depth_ = static_cast<size_t>(
      std::clamp<uint64_t>(kPartInputAtOnce / partSize_, 2, kPartsPerThread * workers_->partThreads()));
  stopAtNextPart(in, at);
}

SectionParts::~SectionParts() {
  for (const std::shared_ptr<PartJob>& job : jobs_) {
    int queued = PartJob::Queued;
    if (job->stage.compare_exchange_strong(queued, PartJob::TakenBack)) continue;
    std::unique_lock<std::mutex> lock(job->mutex);
    job->doneSignal.wait(lock, [&job] { return job->finished; });
  }
  if (in_ != nullptr) stopReaderAt(*in_, LineReader::kNoStop);
}

void SectionParts::keepBuffers(PartJob& job) {
  // Only a part the scan waited for is done with its buffers: one taken back never had them.
  if (job.stage != PartJob::Done || job.input.buffer == nullptr || spare_.size() >= depth_) return;
  spare_.push_back(Spare{std::move(job.input.buffer), job.input.capacity, std::move(job.bytes),
                         std::move(job.writes)});
  job.input.capacity = 0;
}

bool SectionParts::lineStartFrom(uint64_t offset, uint64_t& start) const {
  if (offset == 0) {
    start = 0;
    return true;
  }
  char bytes[kLineSearchBytes];
  for (uint64_t at = offset - 1; at < size_ && at + 1 - offset < kLongestLineSearch;
       at += kLineSearchBytes) {
    const long long n = readFileAt(file_, at, bytes, kLineSearchBytes);
    if (n < 0) return false;
    const size_t got = static_cast<size_t>(n);
    const size_t lineFeed = lineFeedOffset(bytes, got);
    if (lineFeed != got) {
      start = at + lineFeed + 1;
      return start <= size_;
    }
    if (got < kLineSearchBytes) break;
  }
  // No line end up to the end: a part ending there would guess where its last line ends.
  return false;
}

// The reader stops at the first part handed out, or, before any is, at the next place to
// look at whether parts can begin.
void SectionParts::stopAtNextPart(LineReader& in, uint64_t from) {
  if (!jobs_.empty()) {
    stopReaderAt(in, jobs_.front()->start);
    return;
  }
  uint64_t look = 0;
  if (workers_ != nullptr && nextStart_ == 0 &&
      lineStartFrom(from + std::min(partSize_, kLookStep), look) && look < size_) {
    stopReaderAt(in, look);
    return;
  }
  workers_ = nullptr;
  stopReaderAt(in, LineReader::kNoStop);
}

void SectionParts::handOut(const ScanContext& ctx, uint64_t from) {
  if (workers_ == nullptr || !inBody(ctx.state)) return;
  // The first part begins a part after the scan: the scan reads up to it meanwhile.
  if (nextStart_ == 0 && !lineStartFrom(from + partSize_, nextStart_)) nextStart_ = size_;
  std::shared_ptr<PartSnapshot> snapshot;
  while (jobs_.size() < depth_ && nextStart_ < size_) {
    uint64_t end = 0;
    if (!lineStartFrom(nextStart_ + partSize_, end)) break;
    if (snapshot == nullptr) {
      snapshot = std::make_shared<PartSnapshot>();
      snapshot->offset = from;
      copyCarried(snapshot->carried, ctx);
      snapshot->state = ctx.state;
      snapshot->capsuleWritten = ctx.capsuleWritten;
      snapshot->statesListed = !ctx.stateList.items.empty();
      snapshot->inlineCounted = ctx.inlineStateCount != 0;
      snapshot->dialect = ctx.dialect;
      snapshot->generatorVersion = ctx.generatorVersion;
      snapshot->handlers = ctx.handlers;
      snapshot->readingAgain = ctx.readingAgain;
    }
    auto job = std::make_shared<PartJob>();
    if (!spare_.empty()) {
      Spare& spare = spare_.back();
      job->input.buffer = std::move(spare.input);
      job->input.capacity = spare.capacity;
      job->bytes = std::move(spare.bytes);
      job->writes = std::move(spare.writes);
      spare_.pop_back();
    }
    job->file = file_;
    job->start = nextStart_;
    job->end = end;
    job->from = snapshot;
    if (!workers_->offerPart(job)) {
      workers_ = nullptr;
      break;
    }
    jobs_.push_back(std::move(job));
    nextStart_ = end;
  }
}

LinesEnd SectionParts::arrive(ScanContext& ctx, LineReader& in, OutputStream& out,
                              std::string_view& line) {
  in.atStop = false;
  const uint64_t at = readOffset(in);
  if (jobs_.empty() || jobs_.front()->start != at) {
    handOut(ctx, at);
    stopAtNextPart(in, at);
    return LinesEnd::Stop;
  }
  // Settled while it is still handed out: should an interrupt end the wait, the part is
  // waited for before the input is closed.
  const bool settled = settle(*jobs_.front());
  const std::shared_ptr<PartJob> job = std::move(jobs_.front());
  jobs_.pop_front();
  // Its buffers go to a later part once it is done with.
  struct KeepBuffers {
    SectionParts& parts;
    PartJob& job;
    ~KeepBuffers() { parts.keepBuffers(job); }
  } keepBuffers{*this, *job};
  if (!settled || !startHolds(ctx, *job)) {
    // Recognised again by the scan, which stops at the next part.
    handOut(ctx, at);
    stopAtNextPart(in, at);
    return LinesEnd::Stop;
  }
  if (!skipTo(in, job->consumed)) {
    // The input ends or fails inside the part: the scan recognises what it read of it, as it
    // would have, and meets the end there.
    LineReader& bytes = job->input;
    bytes.pos = static_cast<size_t>(job->start - bytes.bufferOffset);
    bytes.filled = bytes.end = static_cast<size_t>(
        std::min(in.bufferOffset + in.filled, job->end) - bytes.bufferOffset);
    bytes.kept = &ctx.heldLine.untracked();
    const LinesEnd ended = scanLines(ctx, bytes, out, line);
    ownBytes(ctx.heldLine.untracked());
    in.kept = &ctx.heldLine.untracked();
    lastLine_.assign(line);
    line = lastLine_;
    workers_ = nullptr;
    return ended == LinesEnd::Input ? LinesEnd::Stop : ended;
  }
  commit(ctx, *job, out);
  if (job->ended == LinesEnd::Header) {
    lastLine_ = std::move(job->lastLine);
    line = lastLine_;
    workers_ = nullptr;
    return LinesEnd::Header;
  }
  handOut(ctx, job->consumed);
  stopAtNextPart(in, job->consumed);
  return LinesEnd::Stop;
}
