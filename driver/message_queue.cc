// Holding messages behind waiting outputs and letting them go, in order.
#include "driver/message_queue.h"

#include <cstdio>

#include "driver/diagnostics.h"
#include "driver/report_file.h"

// Counts when the text is composed, not when it is shown, so a held message counts at once and
// dropAll leaves its count standing.
std::string MessageQueue::take(MessageId id, std::initializer_list<MessageArg> args) {
  ++printedCounts_[static_cast<int>(id)];
  return composeMessage(id, args);
}

// The report gets the text now, even while blocks wait; only showing it is left to the caller.
std::string MessageQueue::takeUnshown(MessageId id, std::initializer_list<MessageArg> args) {
  std::string text = take(id, args);
  if (catalogueEntry(id).toReport) report_.write(text);
  return text;
}

void MessageQueue::show(MessageId id, const std::string& text) {
  ::printRaw(text);
  if (catalogueEntry(id).toReport) report_.write(text);
}

void MessageQueue::print(MessageId id, std::initializer_list<MessageArg> args) {
  const std::string text = take(id, args);
  if (blocks_.empty()) {
    show(id, text);
    return;
  }
  Block& block = blocks_.back();
  block.output += text;
  // Taken for the report only while it is open, as it would have been written.
  if (catalogueEntry(id).toReport && report_.isOpen()) block.report += text;
}

// Bypasses the blocks, so this text comes out ahead of everything still held.
void MessageQueue::printBeforeHeld(MessageId id, std::initializer_list<MessageArg> args) {
  show(id, take(id, args));
}

void MessageQueue::printRaw(std::string_view bytes) {
  if (blocks_.empty())
    ::printRaw(bytes);
  else
    blocks_.back().output += bytes;
}

void MessageQueue::printFileDiagnostic(std::string_view path, std::string_view reason) {
  if (blocks_.empty()) {
    ::printFileDiagnostic(path, reason);
    return;
  }
  Block& block = blocks_.back();
  block.diagnostics.push_back(
      HeldDiagnostic{block.output.size(), fileDiagnosticText(path, reason)});
}

// The block is added even if nothing is printed behind it, so that one releaseOldest answers each
// waiting output.
void MessageQueue::holdBehindNewOutput() { blocks_.emplace_back(); }

void MessageQueue::releaseOldest() {
  if (blocks_.empty()) return;
  const Block block = std::move(blocks_.front());
  blocks_.pop_front();
  // Output only grows while diagnostics are added, so their offsets never decrease and the
  // subtraction cannot wrap. With 50 bytes held and diagnostics after 20 and 50, this writes 20
  // bytes, a line, 30 bytes, a line, then nothing more.
  size_t written = 0;
  for (const HeldDiagnostic& diagnostic : block.diagnostics) {
    std::fwrite(block.output.data() + written, 1, diagnostic.after - written, messageOutput);
    written = diagnostic.after;
    printDiagnostic(diagnostic.text);
  }
  std::fwrite(block.output.data() + written, 1, block.output.size() - written, messageOutput);
  report_.write(block.report);
}

void MessageQueue::dropAll() { blocks_.clear(); }

// Report copies and diagnostic lines are not counted.
size_t MessageQueue::heldBytes() const {
  size_t total = 0;
  for (const Block& block : blocks_) total += block.output.size();
  return total;
}
