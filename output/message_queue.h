// The run's messages: shown on the message output and, for some, written to the run's report,
// counted, and held back while outputs wait to be placed. Then what the run prints waits
// behind the newest output, one block per waiting output, and is shown in order once the
// outputs before it are settled: the user sees what a run that places each file before it
// scans the next one shows. The run owns the queue and hands it to the placer.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "output/message_catalogue.h"
#include "output/message_output.h"
#include "output/shown_events.h"

class ReportFile;

class MessageQueue {
 public:
  // A diagnostic held with the messages: its line, and how many bytes of the block's
  // message output come before it.
  struct HeldDiagnostic {
    size_t after = 0;
    std::string text;
  };
  // What is held behind one waiting output: the bytes for the message output, those for
  // the report, and the diagnostics that go with them.
  struct Block {
    std::string output;
    std::string report;
    std::vector<HeldDiagnostic> diagnostics;
    std::vector<ShownEvent> events;  // what followers hear once the block is shown
  };
  // Everything a file converted ahead of its turn printed, and how often each message.
  struct Captured {
    Block block;
    int printedCounts[kMessageIdLimit] = {};
  };
  enum class Mode { Show, Capture };
  // Thrown by a capturing queue given more than its limit: the file's messages would take
  // more memory than a file converted ahead may keep.
  struct CaptureFull {};

  // The messages that go to the report are written to `report` while it is open. A queue
  // that captures shows nothing: it keeps all it is given, the report's copy included, for
  // the run's queue to take in the file's turn, up to `captureLimit` bytes (0: no limit).
  explicit MessageQueue(ReportFile& report, Mode mode = Mode::Show, size_t captureLimit = 0);
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Shows the message now while nothing is held, else holds it (and its copy for the report,
  // while the report is open) behind the newest waiting output.
  void print(MessageId id, std::initializer_list<MessageArg> args);

  // Shows the message now, ahead of whatever is held: the verdict on the oldest waiting
  // output, which the messages held behind it follow.
  void printBeforeHeld(MessageId id, std::initializer_list<MessageArg> args);

  // The message, counted and written to the report as print writes it while nothing is
  // held, but not shown: the caller shows it once the report has its final name.
  std::string takeUnshown(MessageId id, std::initializer_list<MessageArg> args);
  // Bytes for the message output as they are, shown or held as print does.
  void printRaw(std::string_view bytes);

  // The diagnostic beside the message just printed, shown or held with the messages.
  void printFileDiagnostic(std::string_view path, std::string_view reason);

  // The reason beside the verdict just shown ahead of whatever is held.
  void printDiagnosticBeforeHeld(std::string_view path, std::string_view reason);

  // The oldest waiting output was moved into place: followers hear it now, after everything
  // before it was shown and before what is held behind it.
  void notePlaced();

  // `follower` hears, from now on, what the queue shows, in order; called before any file.
  void follow(ShownFollower* follower);

  // Whether the queue has followers: a file converted ahead then keeps its events for them.
  bool followed() const;

  // A capturing queue keeps, from now on, what followers would hear, for the run's queue to
  // tell in the file's turn.
  void keepShownEvents();

  // An output was handed to the placer: what is printed from now on waits behind it.
  void holdBehindNewOutput();

  // The oldest waiting output is settled: what was held behind it is shown.
  void releaseOldest();

  // An interrupted run: everything held is dropped, never shown.
  void dropAll();

  // The bytes of message output held back.
  size_t heldBytes() const;

  // What a capturing queue was given; it starts empty again.
  Captured takeCaptured();

  // Takes what a file converted ahead printed, in its turn: shown or held, and counted, as
  // if it were printed now, the report's copy taken only while the report is open.
  void replay(Captured&& captured);

  // How many times the message was printed in this run, held back or not: what the run's
  // status reads to tell whether any file failed.
  int timesPrinted(MessageId id) const;

 private:
  // Shows a block: its output with its diagnostics in place, and its report bytes.
  void showBlock(const Block& block);
  // Whether the report's copy of a held message is taken.
  bool keepsReportCopy() const;
  // Throws CaptureFull once a capturing queue holds more than its limit.
  void checkCaptureRoom() const;
  // The message's text, counted as printed.
  std::string take(MessageId id, std::initializer_list<MessageArg> args);
  // True when what followers would hear is kept or told.
  bool recordsEvents() const { return capturing_ ? keepsEvents_ : !followers_.empty(); }
  // Keeps or tells the event for a message that followers hear of.
  void noteShown(MessageId id, std::initializer_list<MessageArg> args, const std::string& text);
  // Holds the event behind the newest waiting output, or tells it now when nothing is held.
  void holdOrTell(ShownEvent&& event);
  // Followers hear the event.
  void tell(const ShownEvent& event);
  // Shows the text now: on the message output and, for a message that goes there, the
  // report.
  void show(MessageId id, const std::string& text);

  ReportFile& report_;
  const bool capturing_;
  const size_t captureLimit_;
  // Every public call holds it: several producers may print, and what one shows is never
  // cut by another's.
  mutable std::mutex mutex_;
  std::deque<Block> blocks_;
  std::vector<ShownFollower*> followers_;
  bool keepsEvents_ = false;  // a capturing queue's: the run's queue has followers
  int printedCounts_[kMessageIdLimit] = {};  // per message number; the numbers are small
};
