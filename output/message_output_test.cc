// Message output and the run's queue: placeholders filled on bytes, report copies, the
// catalogue keys, and the messages and diagnostics held back and let go.
#include "output/message_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "output/diagnostics.h"
#include "output/message_queue.h"
#include "output/report_file.h"
#include "output/durable_placement.h"
#include "tests/support/scan_harness.h"

namespace fs = std::filesystem;

// Arguments go to the distinct placeholder numbers in ascending order, so "%1 %1 %3" with a and b
// gives "a a b", and "%3 only" takes its single argument x. A number with no argument left stays
// as text, as do %0 and %s. In the first case the inserted file name itself contains %2 and %1,
// which must not be filled again.
TEST(MessageOutput, PlaceholdersAreFilledOnceFromRawBytes) {
  struct Case { const char* text; std::vector<std::string> args; std::string expected; };
  const Case cases[] = {
      {"%1: analysing %2\n", {"T", "a%2b%1.fdc"}, "T: analysing a%2b%1.fdc\n"},
      {"%2 then %1", {"one", "two"}, "two then one"},
      {"%1 %1 %3", {"a", "b"}, "a a b"},
      {"%3 only", {"x"}, "x only"},
      {"%1 and %2", {"x"}, "x and %2"},
      {"100% of %1%", {"y"}, "100% of y%"},
      {"%%1 %0 %s", {"z"}, "%z %0 %s"},
      {"%1", {std::string("\xff\xfe%n", 4)}, std::string("\xff\xfe%n", 4)},
  };
  for (const Case& c : cases) {
    std::string got;
    // A braced list has its length fixed when compiled, so each vector size needs its own call; a
    // case with three arguments would leave got empty.
    switch (c.args.size()) {
      case 1: got = fillPlaceholders(c.text, {c.args[0]}); break;
      case 2: got = fillPlaceholders(c.text, {c.args[0], c.args[1]}); break;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// The summary goes to the report also when it was held back while an output waited.
TEST(MessageOutput, SummaryAndTotalAlsoGoToTheOpenReport) {
  CapturedMessages captured;
  std::string dir = (fs::temp_directory_path() / "tarvexcov-report-XXXXXX").string();
  // mkdtemp replaces the trailing X's inside dir itself, so the string names the created folder
  // from here on.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  ReportFile reportFile;
  MessageQueue messages(reportFile);
  DurablePlacer placer(messages);
  // The report has to be open before the summary is printed, because a held message gets its
  // report copy at print time, not at release.
  reportFile.open(dir, placer);
  messages.print(MessageId::Analysing, {kToolName, "a.fdc"});
  messages.holdBehindNewOutput();
  // 65536 is one more than 16 bits can hold, so a count cut to that width would come out as 0.
  messages.print(MessageId::SectionSummary, {kToolName, uint64_t{1}, uint64_t{2}, uint64_t{3},
                                             uint64_t{4}, uint64_t{65536}, uint64_t{6},
                                             uint64_t{7}});
  // Release writes both the shown text and the report copy of the block. It has to come before
  // close, or the summary would still be held when the report is finished.
  messages.releaseOldest();
  messages.print(MessageId::FilesUpdated, {kToolName, int64_t{-1}});
  reportFile.close();
  const std::string summary =
      "TarvexCov: Finding\n1 Operation(s)\n2 State(s)\n-> 3 EntryAction(s)\n,-> 4 "
      "ExitAction(s)\n65536 Transition(s)\n -> 6 Guard(s) \n7 ChoicePoint(s)\n";
  const std::string total = "TarvexCov: -1 FDC Files updated\n";
  EXPECT_EQ(captured.text(), "TarvexCov: analysing a.fdc\n" + summary + total);
  std::ifstream written(fs::path(dir) / kReportFinalName, std::ios::binary);
  const std::string report{std::istreambuf_iterator<char>(written), {}};
  EXPECT_EQ(report, summary + total);
  EXPECT_FALSE(fs::exists(fs::path(dir) / kReportWorkingName));
  fs::remove_all(dir);
}

TEST(MessageOutput, UsageEndsWithoutLineFeed) {
  const std::string usage = composeMessage(MessageId::Usage, {});
  // 46 is the length of the first line with its line feed.
  EXPECT_EQ(usage.substr(0, 46), "Usage: TarvexCov <dir in> <dir out> <version>\n");
  EXPECT_EQ(usage.back(), ')');
  EXPECT_EQ(catalogueEntry(MessageId::Usage).comment, nullptr);
}

// The strict status reads these counts: a message held back while earlier outputs wait to be
// placed counts when it is printed, not again when it is written out.
TEST(MessageOutput, EachPrintedMessageCountsOnceHeldBackOrNot) {
  CapturedMessages captured;
  ReportFile report;
  MessageQueue queue(report);
  queue.print(MessageId::CannotCreateFile, {kToolName, "out/a.fdc"});
  queue.holdBehindNewOutput();
  queue.print(MessageId::CannotCreateFile, {kToolName, "out/b.fdc"});
  EXPECT_EQ(queue.timesPrinted(MessageId::CannotCreateFile), 2);
  // This message overtakes the held one, which is why c.fdc precedes b.fdc in the expected text.
  queue.printBeforeHeld(MessageId::CannotCreateFile, {kToolName, "out/c.fdc"});
  queue.releaseOldest();
  EXPECT_EQ(queue.timesPrinted(MessageId::CannotCreateFile), 3);
  EXPECT_EQ(queue.timesPrinted(MessageId::CannotOpenFile), 0);
  EXPECT_EQ(captured.text(), "TarvexCov: Unable to create the file out/a.fdc !\n"
                             "TarvexCov: Unable to create the file out/c.fdc !\n"
                             "TarvexCov: Unable to create the file out/b.fdc !\n");
}

// A diagnostic held with the messages comes out after the messages before it and before
// those after it, once they are written; the message bytes stay as they were.
TEST(MessageOutput, HeldDiagnosticsFollowTheirMessages) {
  // One stream takes both kinds of output, so its bytes show how messages and diagnostics
  // interleave; two streams would lose that order.
  FILE* both = std::tmpfile();
  FILE* previousMessages = messageOutput;
  FILE* previousDiagnostics = diagnosticOutput;
  useMessageOutput(both);
  useDiagnosticOutput(both);
  ReportFile report;
  MessageQueue queue(report);
  queue.holdBehindNewOutput();
  queue.print(MessageId::CannotCreateTemporary, {kToolName});
  queue.printFileDiagnostic("out/b.fd_", "Too many open files");
  queue.print(MessageId::Analysing, {kToolName, "c.fdc"});
  EXPECT_EQ(std::ftell(both), 0L) << "written while held";
  const size_t held = queue.heldBytes();
  queue.releaseOldest();
  std::fflush(both);
  // Both outputs are global, so they go back to their previous streams before this one is closed.
  useMessageOutput(previousMessages);
  useDiagnosticOutput(previousDiagnostics);
  std::rewind(both);
  std::string text(4096, '\0');
  text.resize(std::fread(&text[0], 1, text.size(), both));
  std::fclose(both);
  EXPECT_EQ(text,
            "TarvexCov: Unable to create a temporary file on the current directory!\n"
            "TarvexCov: out/b.fd_: Too many open files\n"
            "TarvexCov: analysing c.fdc\n");
  // Only message bytes count as held: the diagnostic line between them is left out of this sum.
  EXPECT_EQ(held, std::string("TarvexCov: Unable to create a temporary file on the current "
                              "directory!\nTarvexCov: analysing c.fdc\n")
                      .size());
  EXPECT_EQ(queue.heldBytes(), 0u);
}
