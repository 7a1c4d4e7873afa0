// Branch binder: the record of a pending transition, choice point or guard on its branch
// line, link clause or jump record, and the branch's code copied up to the node end.
#include "recognizer/branch_binder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewriter/fdc_records.h"
#include "rewriter/scan_context.h"
#include "tests/support/scan_harness.h"

using namespace std::string_literals;

namespace {

// Branch line shared by many cases. The blank after 42 ends the id, and the line has neither a
// jump comment nor a node end, so binding it leaves the scan waiting for code. Its SUM=3 differs
// from the SUM=1 of the record head, which tells copied text from generated text in an expected
// output.
const std::string kLine = "@BRANCH MARK=TB ID=42 SUM=3@{\n";
// Stops short of the "@\n" that closes a record head, so a case can put kLink in between or, for a
// jump, go straight on to the closing bytes.
const std::string kHead =
    "@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=42 SUM=1@'t1'@/BRANCH";
// The capsule name, ",T" and the pending name. "Cap" is the name runCases passes to startScan, so
// the clause fits t1 in that capsule alone.
const std::string kLink = " LINK NAME=\"Cap,Tt1\"";
const std::string kJumpComment = "@{@COMMENT@/*QUB_JUMP_NAME*";

// One scan: the pending element and held line it starts with, the lines fed, then what must come
// out and what the context must hold. The tables fill it by position, so the order of the fields
// matters: heldBefore and heldAfter have the same type, and a mix-up would still compile.
struct BinderCase {
  const char* what;
  int32_t kind;      // pending kind: 0 transition, 1 choice point, 2 guard
  const char* name;  // pending name
  std::string heldBefore;
  std::vector<std::string> lines;
  std::string output;
  // Body after a node end or a jump comment on the binding line; otherwise the binder keeps
  // waiting, also after it has bound, because the branch's code follows.
  ScanState state;
  // Stays true after the node end, since the binder resets the state and the held line there but
  // not this flag.
  bool bound;
  // Equal to heldBefore when nothing was bound and no node ended; binding and a node end both
  // empty the held line.
  std::string heldAfter;
};

// Each case starts waiting for the branch line of the pending element it names.
void runCases(const std::vector<BinderCase>& cases) {
  for (const BinderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the pending fields are set. branchBound is not set here, so the cases count on
    // startScan for an unbound start: some that expect false run after cases that bound.
    startScan(MarkerDialect::ElementMarkers, ScanState::BranchWait, "Cap");
    scanContext.pendingKind = c.kind;
    scanContext.pendingName = c.name;
    scanContext.heldLine = c.heldBefore;
    // Has to run before the checks below, which read the context that the last line left behind.
    // The output is compared whole, so a line that should have been dropped fails the case too.
    EXPECT_EQ(feedLines(c.lines), c.output);
    EXPECT_EQ(scanContext.state, c.state);
    EXPECT_EQ(scanContext.branchBound, c.bound);
    EXPECT_EQ(scanContext.heldLine->view, c.heldAfter);
    EXPECT_EQ(scanContext.pendingName, c.name);  // never changed by the binder
  }
}

}  // namespace

// Without a jump comment on the branch line, the link clause and the line itself follow the head,
// and the scan stays in BranchWait. Transitions and choice points first try the single write into
// the stream's buffer; a guard goes piece by piece.
TEST(BranchBinder, Records) {
  // The id in the head is the parsed one, while the branch line is copied untouched: 2147483648
  // becomes 2147483647 in the head and stays 2147483648 in the line. For "42@{x(); y" the text up
  // to the first blank is "42@{x();", whose decimal value is 42. "ID=41" followed by the line end
  // has no blank, so that line does not bind and the next branch line does.
  const std::vector<BinderCase> cases = {
      {"a transition links to the capsule and is followed by its branch line",
       0, "t1", "", {kLine},
       "@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=42 SUM=1@'t1'@/BRANCH"
       " LINK NAME=\"Cap,Tt1\"@\n@BRANCH MARK=TB ID=42 SUM=3@{\n",
       ScanState::BranchWait, true, ""},
      {"a guard carries no id of its own", 2, "t1", "", {kLine},
       "@NODE TYPE=CHOICE_POINT NAME=\"Guard on t1\" LINK NAME=\"Cap,Tt1\"@Guard on 't1'\n"
       "@BRANCH MARK=TB ID=42 SUM=3@{\n",
       ScanState::BranchWait, true, ""},
      {"a choice point", 1, "c1", "", {kLine},
       "@NODE TYPE=CHOICE_POINT NAME=\"c1\"@ChoicePoint @BRANCH MARK=TB ID=42 SUM=1@'c1'@/BRANCH"
       " LINK NAME=\"Cap,Tc1\"@\n@BRANCH MARK=TB ID=42 SUM=3@{\n",
       ScanState::BranchWait, true, ""},
      {"the held line is written first, as it is, and emptied",
       0, "t1", "x //{{{ZMT exit 'S1", {kLine},
       "x //{{{ZMT exit 'S1" + kHead + kLink + "@\n" + kLine, ScanState::BranchWait, true, ""},
      {"an id above 16 bits is printed whole", 0, "t1", "", {"@BRANCH MARK=TB ID=70000 SUM=0@{\n"},
       "@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=70000 SUM=1@'t1'@/BRANCH" +
           kLink + "@\n@BRANCH MARK=TB ID=70000 SUM=0@{\n",
       ScanState::BranchWait, true, ""},
      {"an id of nine digits is read whole", 0, "t1", "",
       {"@BRANCH MARK=TB ID=987654321 SUM=0@{\n"},
       "@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=987654321 SUM=1@'t1'"
       "@/BRANCH" + kLink + "@\n@BRANCH MARK=TB ID=987654321 SUM=0@{\n",
       ScanState::BranchWait, true, ""},
      {"an id past the 32-bit range is clamped", 0, "t1", "",
       {"@BRANCH MARK=TB ID=2147483648 SUM=0@{\n"},
       "@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=2147483647 SUM=1@'t1'"
       "@/BRANCH" + kLink + "@\n@BRANCH MARK=TB ID=2147483648 SUM=0@{\n",
       ScanState::BranchWait, true, ""},
      {"the id ends at the first blank anywhere after the mark",
       0, "t1", "", {"@BRANCH MARK=TB ID=42@{x(); y\n"},
       kHead + kLink + "@\n@BRANCH MARK=TB ID=42@{x(); y\n", ScanState::BranchWait, true, ""},
      {"a blank right after the mark gives the id 0",
       0, "t1", "", {"@BRANCH MARK=TB ID= 7 SUM=0@{\n"},
       "@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=0 SUM=1@'t1'@/BRANCH" +
           kLink + "@\n@BRANCH MARK=TB ID= 7 SUM=0@{\n",
       ScanState::BranchWait, true, ""},
      {"lines before the branch line, a mark without a blank and a jump comment on a line that "
       "does not bind are dropped and leave the held line alone",
       0, "t1", "h\n",
       {"a();\n", "@BRANCH MARK=TB ID=41\n", "b(); /*" + kJumpComment + "=J1;x*/\n", "VE 2\n",
        kLine},
       "h\n" + kHead + kLink + "@\n" + kLine, ScanState::BranchWait, true, ""},
      {"the first of two branch marks gives the id; the line is written as it is", 0, "t1", "",
       {"@BRANCH MARK=TB ID=42 SUM=3@{ // @BRANCH MARK=TB ID=9 x\n"},
       kHead + kLink + "@\n@BRANCH MARK=TB ID=42 SUM=3@{ // @BRANCH MARK=TB ID=9 x\n",
       ScanState::BranchWait, true, ""},
      {"a NUL byte in the branch line is written with it", 0, "t1", "",
       {"@BRANCH MARK=TB ID=42 SUM=3@{\0}\n"s},
       kHead + kLink + "@\n" + "@BRANCH MARK=TB ID=42 SUM=3@{\0}\n"s, ScanState::BranchWait, true,
       ""},
  };
  runCases(cases);
}

// A jump comment on the binding line finishes the element at once: writeBoundRecord sets the state
// to Body itself, without a node end in the line. The id then goes into the jump record as well,
// which is where a guard's output shows it.
TEST(BranchBinder, JumpComments) {
  const std::vector<BinderCase> cases = {
      {"a jump comment replaces the link clause and the branch line by a jump record",
       0, "t1", "h\n", {"@BRANCH MARK=TB ID=42 SUM=3@{" + kJumpComment + "=J1;go to S2*/\n"},
       "h\n@NODE TYPE=TRANSITION NAME=\"t1\"@Transition @BRANCH MARK=TB ID=42 SUM=1@'t1'@/BRANCH"
       "@\n@BRANCH MARK=TB ID=42 SUM=1 JUMP NAME=J1@go to S2@/JUMP /BRANCH /NODE@\n",
       ScanState::Body, true, ""},
      {"without */ the jump text runs to the end of the line, line end included",
       0, "t1", "", {"@BRANCH MARK=TB ID=42 SUM=3@{" + kJumpComment + "=J1;go to S2\n"},
       kHead + "@\n@BRANCH MARK=TB ID=42 SUM=1 JUMP NAME=J1@go to S2\n@/JUMP /BRANCH /NODE@\n",
       ScanState::Body, true, ""},
      {"a comment not followed by = ends the node",
       0, "t1", "", {"@BRANCH MARK=TB ID=42 SUM=3@{" + kJumpComment + "J1;go*/\n"},
       kHead + "@\n@/NODE@\n", ScanState::Body, true, ""},
      {"a comment with = but no ; ends the node",
       0, "t1", "", {"@BRANCH MARK=TB ID=42 SUM=3@{" + kJumpComment + "=J1 go*/\n"},
       kHead + "@\n@/NODE@\n", ScanState::Body, true, ""},
      {"a guard with a jump has no link clause",
       2, "g", "", {"@BRANCH MARK=TB ID=42 SUM=3@{" + kJumpComment + "=J1;x*/\n"},
       "@NODE TYPE=CHOICE_POINT NAME=\"Guard on g\"@Guard on 'g'\n"
       "@BRANCH MARK=TB ID=42 SUM=1 JUMP NAME=J1@x@/JUMP /BRANCH /NODE@\n",
       ScanState::Body, true, ""},
      {"the comment may stand before the branch mark",
       0, "t1", "", {kJumpComment + "=J1;x*/ @BRANCH MARK=TB ID=42 SUM=3@{\n"},
       kHead + "@\n@BRANCH MARK=TB ID=42 SUM=1 JUMP NAME=J1@x@/JUMP /BRANCH /NODE@\n",
       ScanState::Body, true, ""},
  };
  runCases(cases);
}

// The end test comes last in the binder and does not depend on what was written, so a dropped
// line, an unbound element and an empty name all still return the scan to Body.
TEST(BranchBinder, CodeAndNodeEnd) {
  // What binding kLine writes for t1 with nothing held; the copied code is expected right behind
  // it.
  const std::string record = kHead + kLink + "@\n" + kLine;
  // User-code marker lines are dropped but the code between them is kept: "u();" is copied, its
  // two marker lines are not. A node end before any binding empties the held "h\n" without writing
  // it, so the output stays empty.
  const std::vector<BinderCase> cases = {
      {"the branch's code is copied without user-code lines, the end line included",
       0, "t1", "",
       {kLine, "a();\n", "//{{{USR\n", "u();\n", "//}}}USR\n", "VE 2\n", "a\0b\n"s,
        "}@/BRANCH@@/NODE@\n"},
       record + "a();\nu();\nVE 2\n" + "a\0b\n"s + "}@/BRANCH@@/NODE@\n", ScanState::Body, true,
       ""},
      {"a branch line that also ends the node finishes the element at once",
       0, "t1", "", {"@BRANCH MARK=TB ID=42 SUM=3@{}@/BRANCH@@/NODE@\n"},
       kHead + kLink + "@\n@BRANCH MARK=TB ID=42 SUM=3@{}@/BRANCH@@/NODE@\n", ScanState::Body,
       true, ""},
      {"_COVMODEL ends the node too", 0, "t1", "", {kLine, "x _COVMODEL\n"},
       record + "x _COVMODEL\n", ScanState::Body, true, ""},
      {"a user-code line that ends the node is not written", 0, "t1", "",
       {kLine, "//}}}USR }@/BRANCH@@/NODE@\n"}, record, ScanState::Body, true, ""},
      {"a node that ends before any branch line abandons the element",
       0, "t1", "h\n", {"a();\n", "}@/BRANCH@@/NODE@\n"}, "", ScanState::Body, false, ""},
      {"a user-code line is end-tested while waiting", 0, "t1", "h\n", {"//{{{USR _COVMODEL\n"},
       "", ScanState::Body, false, ""},
      {"an empty name binds and writes nothing", 0, "", "h\n", {kLine, "a();\n", "VE 2\n"},
       "", ScanState::BranchWait, false, "h\n"},
      {"an empty name still ends with its node", 0, "", "h\n", {kLine, "}@/BRANCH@@/NODE@\n"},
       "", ScanState::Body, false, ""},
  };
  runCases(cases);
}

// From the body: the line held before the marker line, a user-code marker line too, is
// written in front of the record.
TEST(BranchBinder, HeldLineFromTheBody) {
  // Starting in Body lets the marker lines set the pending element and the held line, which
  // runCases sets by hand.
  startScan(MarkerDialect::ElementMarkers, ScanState::Body, "Cap");
  EXPECT_EQ(feedLines({"//{{{USR\n", "//{{{ZMT transition 't1'\n", kLine, "}@/BRANCH@@/NODE@\n",
                       "//{{{ZMT transition 't2'\n"}),
            "//{{{USR\n" + kHead + kLink + "@\n" + kLine + "}@/BRANCH@@/NODE@\n");
  // The next marker starts unbound, and the node end emptied the held line.
  EXPECT_EQ(scanContext.state, ScanState::BranchWait);
  // If the flag survived from t1, the lines after the t2 marker would be copied as branch code
  // without a record in front of them.
  EXPECT_FALSE(scanContext.branchBound);
  EXPECT_EQ(scanContext.heldLine->view, "");
}

// Code lines read together keep what each line does alone: of the body's code only the
// line before the marker is held and written, and the bound branch's code is copied whole.
TEST(BranchBinder, CodeLinesReadTogether) {
  // No capsule name is given, so the expected link clause begins with the comma: ",Tt1".
  startScan(MarkerDialect::ElementMarkers, ScanState::Preamble, nullptr);
  SectionResult result;
  // "b();" replaces "a();" as the held line and is written before the record. "skipped();" comes
  // before the branch line and is dropped. "c();" and "d();" are the bound code. "e();" is back in
  // the body with no marker after it, so it is not written.
  EXPECT_EQ(scanSectionOf(kPrologueToBody + "a();\nb();\n//{{{ZMT transition 't1'\nskipped();\n" +
                              kLine + "c();\nd();\n}@/BRANCH@@/NODE@\ne();\n",
                          result),
            kPrologueToBodyOutput + kUnknownCapsule + "b();\n" + kHead + " LINK NAME=\",Tt1\"@\n" +
                kLine + "c();\nd();\n}@/BRANCH@@/NODE@\n" + std::string(TreeEnd));
  EXPECT_EQ(result, SectionResult::EndOfInput);
}

// The id is the decimal value of the text up to the first blank after the mark, clamped to
// 32 bits; nine digits and a blank are read the short way, anything else the long way.
TEST(BranchBinder, BranchIds) {
  // The id counts only where read is true; the 0 in the other rows is a filler that is not
  // compared.
  struct Case {
    const char* rest;  // what follows the mark
    bool read;
    int32_t id;
  };
  // The rows cover each way through the reader. "1234567 SUM" has its blank as the eighth byte and
  // fits the word; "12345678 SUM" does not and goes to the digit loop, as does "7 ", which is
  // shorter than eight bytes. "1234567890 x" has a tenth digit where the loop wants a blank, so
  // the clamping scan takes it. "-5 x" starts with no digit and is valued as the text before the
  // blank; " 12 x" leaves an empty text there, giving 0.
  const Case cases[] = {
      {"42 SUM=1@{", true, 42},
      {"0 SUM=1@{", true, 0},
      {"1234567 SUM", true, 1234567},   // the most digits read as one word with their blank
      {"12345678 SUM", true, 12345678},
      {"00000007 SUM", true, 7},
      {"9876543 ", true, 9876543},
      {"5/ SUM=1@{", true, 5},          // the bytes just below and above the digits
      {"5: SUM=1@{", true, 5},
      {"12\xe9 SUM=1@{", true, 12},     // a byte that is not ASCII
      {"3\t SUM=1@{", true, 3},
      {"7 ", true, 7},
      {"123456789 x", true, 123456789},
      {"1234567890 x", true, 1234567890},
      {"2147483648 x", true, 2147483647},
      {"99999999999999 x", true, 2147483647},
      {"000000000042 x", true, 42},
      {"-5 x", true, -5},
      {"+5 x", true, 5},
      {"12ab x", true, 12},
      {"x12 x", true, 0},
      {" 12 x", true, 0},
      {"42", false, 0},
      {"42@{", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    const std::string line = std::string(BranchMark) + c.rest;
    // No row expects -99, so a read that reports success without storing an id is caught.
    int32_t id = -99;
    EXPECT_EQ(readBranchId(line, 0, id), c.read) << c.rest;
    if (c.read) {
      EXPECT_EQ(id, c.id) << c.rest;
    }
  }
  int32_t id = 0;
  // The id would start past the end of this line. readBranchId must return before it calls substr,
  // which throws for a start beyond the end.
  EXPECT_FALSE(readBranchId("@BRANCH MARK=TB I", 0, id));  // the mark is cut short
}
