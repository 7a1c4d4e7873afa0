// Holding messages behind waiting outputs and letting them go, in order.
#include "output/message_queue.h"

#include <cstdio>
#include <cstdlib>

#include "output/diagnostics.h"
#include "output/report_file.h"

// Composes and counts messages as they are printed, then shows them at once while blocks_ is empty
// or appends them to its last block. Releasing takes blocks from the front, so held text comes out
// in print order. A capturing queue gets one block here, which makes the same printing code hold
// everything; takeCaptured moves that block out and replay merges it into another queue, shifting
// its diagnostics. Public methods lock mutex_ and private helpers rely on that lock, so a public
// method must not call another one.
MessageQueue::MessageQueue(ReportFile& report, Mode mode, size_t captureLimit)
    : report_(report), capturing_(mode == Mode::Capture), captureLimit_(captureLimit) {
  if (capturing_) blocks_.emplace_back();
}

void MessageQueue::checkCaptureRoom() const {
  if (!capturing_ || captureLimit_ == 0) return;
  const Block& block = blocks_.front();
  size_t bytes = block.output.size() + block.report.size();
  for (const HeldDiagnostic& diagnostic : block.diagnostics) bytes += diagnostic.text.size();
  // Callers check after appending, so the text that went over the limit is already in the block
  // when this throws. Holding exactly the limit still passes.
  if (bytes > captureLimit_) throw CaptureFull();
}

// A capturing queue keeps the copy whether or not its own report is open; replay decides later by
// the state of the receiving queue's report.
bool MessageQueue::keepsReportCopy() const { return capturing_ || report_.isOpen(); }

std::string MessageQueue::take(MessageId id, std::initializer_list<MessageArg> args) {
  ++printedCounts_[static_cast<int>(id)];
  return composeMessage(id, args);
}

std::string MessageQueue::takeUnshown(MessageId id, std::initializer_list<MessageArg> args) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string text = take(id, args);
  if (catalogueEntry(id).toReport) report_.write(text);
  return text;
}

void MessageQueue::show(MessageId id, const std::string& text) {
  // The global function is meant here: the member of the same name would lock mutex_ a second
  // time.
  if (shownOnMessageOutput(id)) ::printRaw(text);
  if (catalogueEntry(id).toReport) report_.write(text);
}

void MessageQueue::follow(ShownFollower* follower) {
  const std::lock_guard<std::mutex> lock(mutex_);
  followers_.push_back(follower);
}

bool MessageQueue::followed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return !followers_.empty();
}

void MessageQueue::keepShownEvents() {
  const std::lock_guard<std::mutex> lock(mutex_);
  keepsEvents_ = true;
}

// Followers run while mutex_ is held, so a follower that calls a public method of this queue would
// deadlock.
void MessageQueue::tell(const ShownEvent& event) {
  for (ShownFollower* follower : followers_) follower->shown(event);
}

void MessageQueue::holdOrTell(ShownEvent&& event) {
  if (blocks_.empty())
    tell(event);
  else
    blocks_.back().events.push_back(std::move(event));
}

void MessageQueue::noteShown(MessageId id, std::initializer_list<MessageArg> args,
                             const std::string& text) {
  if (!followedMessage(id) || !recordsEvents()) return;
  ShownEvent event;
  event.id = id;
  const MessageArg* arg = args.begin();
  if (id == MessageId::Analysing && args.size() > 1) {
    event.text = arg[1].bytes;
  } else if (id == MessageId::SectionSummary) {
    // Argument 0 is skipped and the next seven are parsed back from their text: "65536" as
    // argument 5 becomes counts[4]. A shorter list leaves the remaining counts as they were.
    for (size_t i = 0; i < 7 && i + 1 < args.size(); ++i)
      event.counts[i] = std::strtoll(arg[i + 1].bytes.c_str(), nullptr, 10);
  } else if (id != MessageId::UpToDate && id != MessageId::NoStatesAndTransitions) {
    event.text = text;
  }
  holdOrTell(std::move(event));
}

void MessageQueue::print(MessageId id, std::initializer_list<MessageArg> args) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string text = take(id, args);
  noteShown(id, args, text);
  if (blocks_.empty()) {
    show(id, text);
    return;
  }
  Block& block = blocks_.back();
  if (shownOnMessageOutput(id)) block.output += text;
  // Taken for the report only while it is open, as it would have been written.
  if (catalogueEntry(id).toReport && keepsReportCopy()) block.report += text;
  checkCaptureRoom();
}

void MessageQueue::printBeforeHeld(MessageId id, std::initializer_list<MessageArg> args) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string text = take(id, args);
  show(id, text);
  // The event is told directly, since holdOrTell would put it behind the very messages this one
  // precedes.
  if (followedMessage(id) && !followers_.empty()) {
    ShownEvent event;
    event.id = id;
    event.text = text;
    tell(event);
  }
}

void MessageQueue::printDiagnosticBeforeHeld(std::string_view path, std::string_view reason) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ::printFileDiagnostic(path, reason);
  ShownEvent event;
  event.kind = ShownEvent::Kind::Diagnostic;
  event.path = path;
  event.text = reason;
  tell(event);
}

void MessageQueue::notePlaced() {
  const std::lock_guard<std::mutex> lock(mutex_);
  ShownEvent event;
  event.kind = ShownEvent::Kind::Placed;
  tell(event);
}

// Raw bytes are not counted, not copied to the report and raise no event.
void MessageQueue::printRaw(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (blocks_.empty())
    ::printRaw(bytes);
  else
    blocks_.back().output += bytes;
  checkCaptureRoom();
}

void MessageQueue::printFileDiagnostic(std::string_view path, std::string_view reason) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (recordsEvents()) {
    ShownEvent event;
    event.kind = ShownEvent::Kind::Diagnostic;
    event.path = path;
    event.text = reason;
    holdOrTell(std::move(event));
  }
  if (blocks_.empty()) {
    ::printFileDiagnostic(path, reason);
    return;
  }
  Block& block = blocks_.back();
  // The current output size marks the diagnostic's place: after a first message of 46 bytes it is
  // stored with 46, and later messages do not move it.
  block.diagnostics.push_back(
      HeldDiagnostic{block.output.size(), fileDiagnosticText(path, reason)});
  checkCaptureRoom();
}

void MessageQueue::holdBehindNewOutput() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A capturing queue stays with its single block, because takeCaptured hands over only the front
  // one.
  if (!capturing_) blocks_.emplace_back();
}

void MessageQueue::releaseOldest() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (blocks_.empty()) return;
  const Block block = std::move(blocks_.front());
  blocks_.pop_front();
  showBlock(block);
}

void MessageQueue::showBlock(const Block& block) {
  size_t written = 0;
  for (const HeldDiagnostic& diagnostic : block.diagnostics) {
    // Writes the stretch of output between the previous diagnostic and this one. Offsets never
    // decrease, as diagnostics are appended while the output only grows, so the subtraction cannot
    // wrap; two at the same offset give an empty write.
    std::fwrite(block.output.data() + written, 1, diagnostic.after - written, messageOutput);
    written = diagnostic.after;
    printDiagnostic(diagnostic.text);
  }
  std::fwrite(block.output.data() + written, 1, block.output.size() - written, messageOutput);
  report_.write(block.report);
  for (const ShownEvent& event : block.events) tell(event);
}

void MessageQueue::dropAll() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The printed counts stay, so timesPrinted still includes the dropped messages.
  blocks_.clear();
}

int MessageQueue::timesPrinted(MessageId id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return printedCounts_[static_cast<int>(id)];
}

MessageQueue::Captured MessageQueue::takeCaptured() {
  const std::lock_guard<std::mutex> lock(mutex_);
  Captured captured;
  if (!blocks_.empty()) captured.block = std::move(blocks_.front());
  blocks_.clear();
  // print and checkCaptureRoom need a block to be there, so a fresh one replaces the one moved
  // out. The counts are zeroed below so that the next capture does not carry them again.
  if (capturing_) blocks_.emplace_back();
  for (int i = 0; i < kMessageIdLimit; ++i) {
    captured.printedCounts[i] = printedCounts_[i];
    printedCounts_[i] = 0;
  }
  return captured;
}

void MessageQueue::replay(Captured&& captured) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < kMessageIdLimit; ++i) printedCounts_[i] += captured.printedCounts[i];
  Block& given = captured.block;
  if (blocks_.empty()) {
    showBlock(given);
    return;
  }
  Block& block = blocks_.back();
  const size_t before = block.output.size();
  block.output += given.output;
  // Offsets count from the start of the captured block, so they move by what was already held:
  // behind a 27-byte analysing line, a diagnostic at 46 goes to 73. This is why the size is read
  // before the output is appended.
  for (HeldDiagnostic& diagnostic : given.diagnostics)
    block.diagnostics.push_back(HeldDiagnostic{before + diagnostic.after,
                                               std::move(diagnostic.text)});
  if (keepsReportCopy()) block.report += given.report;
  for (ShownEvent& event : given.events) block.events.push_back(std::move(event));
}

size_t MessageQueue::heldBytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  size_t total = 0;
  for (const Block& block : blocks_) total += block.output.size();
  return total;
}
