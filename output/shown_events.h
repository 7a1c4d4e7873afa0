// What the run's queue tells as it shows it, in the order the user sees it (the order of one
// file after the other, whatever the workers did): the start of each file, each section's
// verdict, each failure and its reason, and each output moved into place. The run's summary
// for machines and the progress line on a terminal follow it.
#pragma once

#include <cstdint>
#include <string>

#include "output/message_catalogue.h"

struct ShownEvent {
  enum class Kind {
    Message,     // `id`; the file's name for Analysing, the counts for SectionSummary, the
                 // text shown for a failure (messages 11, 12 and 13)
    Diagnostic,  // the reason beside the message just shown: `path` and `text`
    Placed,      // the oldest output waiting was moved into place
  };
  Kind kind = Kind::Message;
  MessageId id = MessageId::Analysing;
  std::string text;
  std::string path;
  int64_t counts[7] = {};  // operations, states, entry and exit actions, transitions, guards,
                           // choice points
};

// Whoever follows what is shown. Called under the queue's lock, in order; it must not call
// the queue back.
class ShownFollower {
 public:
  virtual ~ShownFollower() = default;
  virtual void shown(const ShownEvent& event) = 0;
};

// True for the messages a follower hears of.
inline bool followedMessage(MessageId id) {
  switch (id) {
    case MessageId::Analysing:
    case MessageId::SectionSummary:
    case MessageId::UpToDate:
    case MessageId::NoStatesAndTransitions:
    case MessageId::CannotOpenFile:
    case MessageId::CannotCreateTemporary:
    case MessageId::CannotCreateFile:
      return true;
    default:
      return false;
  }
}
