// The strict status: the notes of a run that could do nothing, and the count of the failure
// messages that the run printed, held-back ones included.
#include "driver/strict_status.h"

#include "output/diagnostics.h"
#include "platform/platform.h"

namespace {

// "1 read failure" or "2 read failures". Failures, not files: a file whose sections fail
// one after the other shows a message for each.
std::string failures(int count, const char* kind) {
  return std::to_string(count) + " " + kind + (count == 1 ? " failure" : " failures");
}
}  // namespace

void noteNothingDone(StrictStatus& status, const std::string& reason) {
  if (status.nothingDone) return;
  status.nothingDone = true;
  status.reason = reason;
}

void noteUnusableFolders(StrictStatus& status, const std::string& dirIn,
                         const std::string& dirOut) {
  const std::string inProblem = folderProblem(dirIn, false);
  if (!inProblem.empty()) noteNothingDone(status, "input folder " + dirIn + ": " + inProblem);
  const std::string outProblem = folderProblem(dirOut, true);
  if (!outProblem.empty())
    noteNothingDone(status, "output folder " + dirOut + ": " + outProblem);
}

int strictStatusOf(const StrictStatus& status, const MessageQueue& messages, std::string& reason) {
  reason.clear();
  if (status.nothingDone) {
    reason = status.reason;
    return 2;
  }
  const int unread = messages.timesPrinted(MessageId::CannotOpenFile);
  const int unwritten =
      messages.timesPrinted(MessageId::CannotCreateTemporary) +
      messages.timesPrinted(MessageId::CannotCreateFile);
  if (unread + unwritten == 0 && !status.reportFailed && !status.reportKept &&
      !status.summaryFailed)
    return 0;
  if (unread + unwritten > 0) {
    reason = "not every file was converted:";
    if (unread > 0) reason += " " + failures(unread, "read");
    if (unread > 0 && unwritten > 0) reason += ",";
    if (unwritten > 0) reason += " " + failures(unwritten, "write or placement");
  }
  if (status.reportFailed) {
    if (!reason.empty()) reason += "; ";
    reason += "the report could not be created or placed";
  } else if (status.reportKept) {
    if (!reason.empty()) reason += "; ";
    reason += "the report of an earlier run is kept in place of this run's";
  }
  if (status.summaryFailed) {
    if (!reason.empty()) reason += "; ";
    reason += "the summary could not be created or placed";
  }
  return 1;
}

int runExitStatus(const StrictStatus& status, const MessageQueue& messages, int count) {
  if (!status.strict) return exitStatusFor(count);
  std::string reason;
  const int strictStatus = strictStatusOf(status, messages, reason);
  if (strictStatus != 0) printDiagnostic(reason);
  if (strictStatus == 2 && status.usageError) printHelpHint();
  return strictStatus;
}
