// Section prologue: preamble records, the level legend, the file node and capsule names.
#include "rewriter/section_prologue.h"

#include <gtest/gtest.h>

#include "tests/support/scan_harness.h"

// Runs tables of input lines through the prologue states and checks the text written and the state
// reached. Both tests follow the same order for each case: startScan sets the starting state, the
// case's own value goes into the global scanContext, and feedLines then returns the output to
// compare. Setting the value before startScan would leave it open to being reset.
TEST(SectionPrologue, PreambleAndLegend) {
  struct Case {
    std::vector<std::string> lines;
    // nullopt means no number is known, which differs from a known "0": the FD 0 case must not end
    // up to date.
    std::optional<std::string> knownFd;
    std::string expected;
    ScanState state;
  };
  const std::string legend = "  L=(\n   (\"&Functions\"=0,\n  dropped\n    \"-&Exits\"=1),\n"
                             "  dropped too\n    \"Functions and exits\"=0),\n  kept\n";
  // In the first case 17 differs from 5, so the FC, FD, TC and DC records pass, the XY and blank
  // lines are dropped, and the tree start opens LevelList. The number cases show that a sign,
  // leading zeros, extra spaces and trailing text do not hinder a match, while FDX 17 and FD17 are
  // written but give no number. The last case walks the whole legend, with its skipped lines, up
  // to FileNode.
  const Case cases[] = {
      {{"FC a\n", "FD 17\n", "TC\n", "DC x\n", "XY dropped\n", "\n", "@RIKOK\n"}, "5",
       "FC a\nFD 17\nTC\nDC x\n@RIKOK\n", ScanState::LevelList},
      {{"FD 17\n"}, "17", "FD 17\n", ScanState::UpToDate},
      {{"FD  +17 and more\n"}, "17", "FD  +17 and more\n", ScanState::UpToDate},
      {{"FD 007\n"}, "7", "FD 007\n", ScanState::UpToDate},
      {{"FD -0\n"}, "0", "FD -0\n", ScanState::UpToDate},
      {{"FD 9999999999\n"}, "2147483648", "FD 9999999999\n", ScanState::Preamble},
      {{"FD 9999999999\n"}, "9999999999", "FD 9999999999\n", ScanState::UpToDate},
      // One number that begins the other is still another number, either way round.
      {{"FD 12\n"}, "123", "FD 12\n", ScanState::Preamble},
      {{"FD 123\n"}, "12", "FD 123\n", ScanState::Preamble},
      {{"FD 1\n"}, "10", "FD 1\n", ScanState::Preamble},
      {{"FD -1\n"}, "-12", "FD -1\n", ScanState::Preamble},
      {{"FDX 17\n", "FD17\n"}, "17", "FDX 17\nFD17\n", ScanState::Preamble},
      {{"FD 0\n"}, std::nullopt, "FD 0\n", ScanState::Preamble},
      {{"FD x\n"}, "0", "FD x\n", ScanState::Preamble},
      {{"@RIK\n", "  L=(\n", "   (\"&Functions\"=0,\n", "  dropped\n", "    \"-&Exits\"=1),\n",
        "  dropped too\n", "    \"Functions and exits\"=0),\n", "  kept\n"},
       std::nullopt,
       "@RIK\n  L=(\n   (\"&States\"=0,\n    \"&Transitions\"=1),\n  kept\n", ScanState::FileNode},
  };
  for (const Case& c : cases) {
    startScan(MarkerDialect::ElementMarkers, ScanState::Preamble);
    scanContext.knownFdNumber = c.knownFd;
    // The first line labels a failure, so a case needs at least one line.
    EXPECT_EQ(feedLines(c.lines), c.expected) << c.lines[0];
    EXPECT_EQ(scanContext.state, c.state) << c.lines[0];
  }
}

TEST(SectionPrologue, FileNodeAndCapsuleName) {
  struct Case {
    std::string line;
    // The name in the context before the line is fed, as an earlier section would leave it.
    std::string previousName;
    std::string expected;
    std::string name;
    ScanState state;
  };
  // Longer than the capsule name limit, so the expected name is its first 1999 characters.
  const std::string longName(2500, 'n');
  // Solo has no "::" and keeps Prev, whereas A:: replaces Prev with an empty name. The case
  // without a closing apostrophe takes the path to the end of the line, so the newline becomes
  // part of the name. Of the two cases that write nothing, the one with a head end reaches Body
  // and the other stays in FileNode.
  const Case cases[] = {
      {"NODE TYPE=FILE N@@ALT@ //{{{ZMT classifier 'A::B::C' x\n", "", 
       "NODE TYPE=CAPSULE NAME=\"C\"@\n\n", "C", ScanState::Body},
      {"NODE TYPE=FILE@@ALT@{{{ZMT classifier 'A:::B'\n", "", "NODE TYPE=CAPSULE NAME=\":B\"@\n\n",
       ":B", ScanState::Body},
      {"NODE TYPE=FILE@@ALT@{{{ZMT classifier 'A::::B'\n", "", "NODE TYPE=CAPSULE NAME=\"B\"@\n\n",
       "B", ScanState::Body},
      {"NODE TYPE=FILE@@ALT@{{{ZMT classifier 'Solo'\n", "Prev",
       "NODE TYPE=CAPSULE NAME=\"Prev\"@\n\n", "Prev", ScanState::Body},
      {"NODE TYPE=FILE@@ALT@{{{ZMT classifier 'A::'\n", "Prev", "NODE TYPE=CAPSULE NAME=\"\"@\n\n",
       "", ScanState::Body},
      {"NODE TYPE=FILE@@ALT@{{{ZMT classifier 'A::B\n", "", "NODE TYPE=CAPSULE NAME=\"B\n\"@\n\n",
       "B\n", ScanState::Body},
      {"NODE TYPE=FILE@@ALT@{{{ZMT classifier 'A::" + longName + "'\n", "",
       "NODE TYPE=CAPSULE NAME=\"" + longName.substr(0, 1999) + "\"@\n\n", longName.substr(0, 1999),
       ScanState::Body},
      {"NODE TYPE=FILE {{{ZMT classifier 'A::B'@@ALT@ no marker\n", "", "", "", ScanState::Body},
      {"NODE TYPE=FILE no head end {{{ZMT classifier 'A::B'\n", "", "", "", ScanState::FileNode},
      {"other line\n", "", "other line\n", "", ScanState::FileNode},
  };
  for (const Case& c : cases) {
    startScan(MarkerDialect::ElementMarkers, ScanState::FileNode);
    scanContext.capsuleName = c.previousName;
    EXPECT_EQ(feedLines({c.line}), c.expected) << c.line.substr(0, 60);
    EXPECT_EQ(scanContext.capsuleName, c.name) << c.line.substr(0, 60);
    EXPECT_EQ(scanContext.state, c.state) << c.line.substr(0, 60);
    // Output alone does not prove a record was written, because the unrelated line is passed
    // through; it is therefore excluded by name.
    EXPECT_EQ(scanContext.capsuleWritten, !c.expected.empty() && c.line != "other line\n");
  }
}
