// The queue of a file converted ahead: everything it printed captured with its counts, then
// taken in the file's turn by the run's queue, shown at once or held behind the waiting
// outputs, the diagnostics at their places among the messages.
#include "output/message_queue.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "output/diagnostics.h"
#include "output/report_file.h"

namespace {

// Messages and diagnostics written to one stream, in the order a terminal shows them.
struct OneStreamForBoth {
  OneStreamForBoth() : file(std::tmpfile()), messages(messageOutput), diagnostics(diagnosticOutput) {
    useMessageOutput(file);
    useDiagnosticOutput(file);
  }
  ~OneStreamForBoth() {
    useMessageOutput(messages);
    useDiagnosticOutput(diagnostics);
    std::fclose(file);
  }
  std::string text() {
    std::fflush(file);
    std::rewind(file);
    std::string bytes(1 << 16, '\0');
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    std::fseek(file, 0, SEEK_END);
    return bytes;
  }
  FILE* file;
  FILE* messages;
  FILE* diagnostics;
};

// What a file converted ahead prints when its input is no regular file.
MessageQueue::Captured capturedUnreadable(const char* path) {
  ReportFile none;
  MessageQueue ahead(none, MessageQueue::Mode::Capture);
  ahead.print(MessageId::CannotOpenFile, {kToolName, path});
  ahead.printFileDiagnostic(path, "not a regular file");
  return ahead.takeCaptured();
}

}  // namespace

// A capturing queue shows nothing and hands over everything once, with its counts; it is
// then empty again, for the next file of its worker.
TEST(MessageQueue, CaptureShowsNothingAndStartsAgainWhenTaken) {
  OneStreamForBoth both;
  ReportFile none;
  MessageQueue ahead(none, MessageQueue::Mode::Capture);
  ahead.print(MessageId::CannotOpenFile, {kToolName, "in/b.fdc"});
  ahead.printFileDiagnostic("in/b.fdc", "not a regular file");
  const MessageQueue::Captured first = ahead.takeCaptured();
  EXPECT_EQ(both.text(), "");
  EXPECT_EQ(first.block.output, "TarvexCov: Unable to open the file in/b.fdc !\n");
  ASSERT_EQ(first.block.diagnostics.size(), 1u);
  EXPECT_EQ(first.block.diagnostics[0].after, first.block.output.size());
  EXPECT_EQ(first.printedCounts[static_cast<int>(MessageId::CannotOpenFile)], 1);
  const MessageQueue::Captured second = ahead.takeCaptured();
  EXPECT_EQ(second.block.output, "");
  EXPECT_TRUE(second.block.diagnostics.empty());
  EXPECT_EQ(second.printedCounts[static_cast<int>(MessageId::CannotOpenFile)], 0);
}

// In its turn the captured block comes out where the file's messages would have been printed:
// at once when nothing is held, or behind what is held, its diagnostic after its own message
// and not at the same offset among the bytes held before it. Either way its messages count
// for the run's status.
TEST(MessageQueue, ReplayedMessagesComeInTurnWithTheirDiagnosticsAndCounts) {
  const std::string analysing = "TarvexCov: analysing b.fdc\n";
  const std::string unreadable = "TarvexCov: Unable to open the file in/b.fdc !\n"
                                 "TarvexCov: in/b.fdc: not a regular file\n";
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "behind a waiting output" : "nothing held");
    OneStreamForBoth both;
    ReportFile report;
    MessageQueue run(report);
    if (held) run.holdBehindNewOutput();
    run.print(MessageId::Analysing, {kToolName, "b.fdc"});
    run.replay(capturedUnreadable("in/b.fdc"));
    run.print(MessageId::Analysing, {kToolName, "c.fdc"});
    EXPECT_EQ(run.timesPrinted(MessageId::CannotOpenFile), 1);
    EXPECT_EQ(run.timesPrinted(MessageId::Analysing), 2);
    if (held) {
      EXPECT_EQ(both.text(), "");
      run.releaseOldest();
    }
    EXPECT_EQ(both.text(), analysing + unreadable + "TarvexCov: analysing c.fdc\n");
  }
}

// A capturing queue given more than its limit gives the file up; the limit counts the
// diagnostics too.
TEST(MessageQueue, CaptureBeyondItsLimitGivesUp) {
  ReportFile none;
  const std::string message = composeMessage(MessageId::CannotOpenFile, {kToolName, "x"});
  MessageQueue ahead(none, MessageQueue::Mode::Capture, message.size() + 10);
  ahead.print(MessageId::CannotOpenFile, {kToolName, "x"});
  EXPECT_THROW(ahead.printFileDiagnostic("x", "a reason longer than what is left"),
               MessageQueue::CaptureFull);
}
