// What the run's queue tells its followers: in the order the user sees, whatever was held
// behind waiting outputs or captured by a file converted ahead and replayed in its turn.
#include "output/shown_events.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "output/diagnostics.h"
#include "output/message_queue.h"
#include "output/report_file.h"

namespace {

// Each event heard as one short word: "a:<name>", "s:<operations>", "up", "none", "f<n>",
// "d:<reason>", "placed".
struct Recorder : ShownFollower {
  std::vector<std::string> heard;
  void shown(const ShownEvent& event) override {
    if (event.kind == ShownEvent::Kind::Placed) {
      heard.push_back("placed");
    } else if (event.kind == ShownEvent::Kind::Diagnostic) {
      heard.push_back("d:" + event.text);
    } else if (event.id == MessageId::Analysing) {
      heard.push_back("a:" + event.text);
    } else if (event.id == MessageId::SectionSummary) {
      heard.push_back("s:" + std::to_string(event.counts[0]) + "/" +
                      std::to_string(event.counts[6]));
    } else if (event.id == MessageId::UpToDate) {
      heard.push_back("up");
    } else if (event.id == MessageId::NoStatesAndTransitions) {
      heard.push_back("none");
    } else {
      heard.push_back("f" + std::to_string(static_cast<int>(event.id)));
    }
  }
};

void section(MessageQueue& queue, uint64_t operations, uint64_t choicePoints) {
  queue.print(MessageId::SectionSummary,
              {kToolName, operations, uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{0},
               uint64_t{0}, choicePoints});
}

}  // namespace

TEST(ShownEvents, FollowersHearWhatIsShownInTheOrderShown) {
  // What is shown goes to a file of its own; only what followers hear is looked at.
  FILE* shown = std::tmpfile();
  FILE* previousMessages = messageOutput;
  FILE* previousDiagnostics = diagnosticOutput;
  useMessageOutput(shown);
  useDiagnosticOutput(shown);
  ReportFile report;
  MessageQueue queue(report);
  Recorder recorder;
  queue.follow(&recorder);

  // a.fdc is shown at once; its output waits, and b.fdc is held behind it.
  queue.print(MessageId::Analysing, {kToolName, "a.fdc"});
  section(queue, 1, 7);
  queue.holdBehindNewOutput();
  queue.print(MessageId::Analysing, {kToolName, "b.fdc"});
  queue.print(MessageId::UpToDate, {kToolName});
  // c.fdc was converted ahead: what it showed is captured, and replayed behind b.fdc.
  ReportFile noReport;
  MessageQueue ahead(noReport, MessageQueue::Mode::Capture);
  ahead.keepShownEvents();
  ahead.print(MessageId::Analysing, {kToolName, "c.fdc"});
  ahead.print(MessageId::CannotOpenFile, {kToolName, "in/c.fdc"});
  ahead.printFileDiagnostic("in/c.fdc", "not a regular file");
  queue.replay(ahead.takeCaptured());
  EXPECT_EQ(recorder.heard, (std::vector<std::string>{"a:a.fdc", "s:1/7"}));

  // a.fdc's output could not be placed: its verdict and reason come before b.fdc.
  queue.printBeforeHeld(MessageId::CannotCreateFile, {kToolName, "out/a.fdc"});
  queue.printDiagnosticBeforeHeld("out/a.fdc", "Is a directory");
  queue.releaseOldest();
  queue.holdBehindNewOutput();
  queue.print(MessageId::Analysing, {kToolName, "d.fdc"});
  queue.print(MessageId::NoStatesAndTransitions, {kToolName});
  queue.notePlaced();
  queue.releaseOldest();
  EXPECT_EQ(recorder.heard,
            (std::vector<std::string>{"a:a.fdc", "s:1/7", "f13", "d:Is a directory", "a:b.fdc",
                                      "up", "a:c.fdc", "f11", "d:not a regular file", "placed",
                                      "a:d.fdc", "none"}));
  useMessageOutput(previousMessages);
  useDiagnosticOutput(previousDiagnostics);
  std::fclose(shown);
}

TEST(ShownEvents, CapturedFilesKeepNoEventsUnlessAsked) {
  ReportFile noReport;
  MessageQueue ahead(noReport, MessageQueue::Mode::Capture);
  ahead.print(MessageId::Analysing, {kToolName, "c.fdc"});
  EXPECT_TRUE(ahead.takeCaptured().block.events.empty());
  ahead.keepShownEvents();
  ahead.print(MessageId::Analysing, {kToolName, "c.fdc"});
  EXPECT_EQ(ahead.takeCaptured().block.events.size(), 1u);
}
