// The run's queue of messages held back. While outputs wait to be placed, what the run prints
// waits behind the newest of them, one block per waiting output, and is shown in order once
// the outputs before it are settled: the user sees what a run that places each file before
// it scans the next one shows. The run owns the queue and hands it to the placer.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "driver/message_output.h"

class MessageQueue {
 public:
  // Shows the message now while nothing is held, else holds it (and its copy for the report,
  // while the report is open) behind the newest waiting output.
  void print(MessageId id, std::initializer_list<MessageArg> args);

  // Bytes for the message output as they are, shown or held as print does.
  void printRaw(std::string_view bytes);

  // The diagnostic beside the message just printed, shown or held with the messages.
  void printFileDiagnostic(std::string_view path, std::string_view reason);

  // An output was handed to the placer: what is printed from now on waits behind it.
  void holdBehindNewOutput();

  // The oldest waiting output is settled: what was held behind it is shown.
  void releaseOldest();

  // An interrupted run: everything held is dropped, never shown.
  void dropAll();

  // The bytes of message output held back.
  size_t heldBytes() const;

 private:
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
  };
  std::deque<Block> blocks_;
};
