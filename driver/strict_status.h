// The exit status of a run. Without "--strict" it is the count of files updated; with it,
// 0 when every FDC file was done, 1 when a file or the report could not be read, written or
// placed, 2 when nothing could be done, and the reason for 1 or 2 goes to standard error in
// one line.
#pragma once

#include <string>

#include "output/message_queue.h"

// What the status of one run reads besides the counts of the messages printed; the run owns
// it.
struct StrictStatus {
  bool strict = false;        // "--strict" is among the options
  bool nothingDone = false;   // the run could do nothing, for `reason`
  bool reportFailed = false;  // the report could not be created, written or placed
  bool reportKept = false;    // an earlier report stays in place of this run's
  bool usageError = false;    // the command line was refused: the reason points to the help
  bool summaryFailed = false;  // the summary ("--json") could not be created or placed
  std::string reason;
};

// Notes that the run could do nothing (wrong arguments, a rejected version, a folder that
// cannot be used, no FDC file, no memory), with the reason; the first note stands.
void noteNothingDone(StrictStatus& status, const std::string& reason);

// In a strict run, notes a `<dir in>` that cannot be read or a `<dir out>` that cannot take
// files, with the system's reason.
void noteUnusableFolders(StrictStatus& status, const std::string& dirIn,
                         const std::string& dirOut);

// The status a strict run ends with, and in `reason` why when it is not 0: what the status
// reads, for the summary, which tells it without ending the run.
int strictStatusOf(const StrictStatus& status, const MessageQueue& messages, std::string& reason);

// The process exit status for the run whose count of updated files (-1 after a rejected
// version or no memory) is `count` and whose messages were `messages`; in a strict run it
// also tells why it is not 0.
int runExitStatus(const StrictStatus& status, const MessageQueue& messages, int count);
