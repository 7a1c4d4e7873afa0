// Body recognizer: marker lines, branch lines that bind pending elements, the state list,
// inline and deferred STATE records, and what the held line keeps.
#include "recognizer/body_recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewriter/fdc_records.h"
#include "rewriter/scan_context.h"
#include "tests/support/scan_harness.h"

using namespace std::string_literals;

namespace {

// Feeds lines to the body handler and checks the written text, the next state, the counters, what
// is pending and the held line. A marker line leaves an element pending and a later branch line
// with a readable id binds it and brings out the records, so many cases need both, in that order.
// The tables go through runCases, which starts a new scan per case. The tests after them drive the
// scan directly for what spans sections, pairs of kinds, long names and large counters.
constexpr MarkerDialect kLegacy = MarkerDialect::LegacyChains;
constexpr MarkerDialect kCommented = MarkerDialect::CommentedChains;
constexpr MarkerDialect kElements = MarkerDialect::ElementMarkers;

// Fed while the state list is still empty, this line raises inlineStateCount above zero, and from
// then on a listed state gets its STATE record at once. One such line and one listed state
// therefore give inlineStates=2.
const std::string kBehavior = "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior(void)\"@\n";
// Closes a copied body and returns the scan to the body, where the next marker line is recognised
// again. The copier writes it out followed by an empty line, which is why expected outputs read
// kEnd + "\n".
const std::string kEnd = "}@/BRANCH@@/NODE@\n";

// What waits for a branch line: the transition handed to the binder (while the scan waits
// in BranchWait), then the pending state-like element or operation.
std::string pendingSummary() {
  const ScanContext& ctx = scanContext;
  // Indexed by pendingKind, so the order has to follow the values of PendingTransition,
  // PendingChoicePoint and PendingGuard.
  static const char* const kinds[] = {"transition", "choicePoint", "guard"};
  std::string text;
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ' ';
    text += part;
  };
  // The pending name and kind count only in this state: startTransition sets all three together,
  // and a marker whose name is not closed leaves the scan in the body, so the summary stays empty
  // for it.
  if (ctx.state == ScanState::BranchWait)
    add(std::string(kinds[ctx.pendingKind]) + " '" + ctx.pendingName.get() + "'");
  // The state flag stands for states and for entry and exit actions alike, since the tag table
  // sets it for all three; the element's kind tells them apart.
  if (ctx.pendingStateFlag) {
    const std::string kind(kindName(ctx.pendingElement->kind));
    add(kind + " '" + ctx.pendingElement->name + "'");
    // Binding chooses the METHOD record by these flags and not by the kind, so the two must agree.
    // A mismatch is put into the summary text, where it fails the comparison of whichever case
    // caused it.
    if (ctx.pendingExitFlag != (kind == "exit") || ctx.pendingEntryFlag != (kind == "enter"))
      add("(action flags disagree with the kind)");
  } else if (ctx.pendingExitFlag || ctx.pendingEntryFlag) {
    add("(action flag without a pending element)");
  }
  // An operation waits in a slot of its own, beside the state-like element. When a marker line
  // carries both tags, both slots are filled, but the operation comes last in the tag table and
  // its flags replace the state's, so only the operation shows here.
  if (ctx.pendingOperationFlag)
    add(std::string(kindName(ctx.pendingOperation->kind)) + " '" + ctx.pendingOperation->name + "'");
  return text;
}

// One scan from the body and everything it should leave behind. The held text is the line as the
// handler left it: an element marker line is cut before the closing apostrophe of its name and so
// has no line feed, while a line without a marker is held whole. Lines that open a transition or
// an inline-chains block are not held at all, and the earlier held line stays.
struct BodyCase {
  const char* what;
  MarkerDialect dialect;
  const char* capsule;  // nullptr: no CAPSULE record written yet in the section
  std::vector<std::string> lines;
  std::string output;
  ScanState state;
  std::string counts;   // contextSummary()
  std::string pending;  // pendingSummary()
  std::string held;
};

// The comparison of the output is also what runs the scan, so it has to come first; the checks
// after it read the global context that feedLines leaves. Each case starts with startScan, so the
// expected counts are those of its own lines alone.
void runCases(const std::vector<BodyCase>& cases) {
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.what);
    startScan(c.dialect, ScanState::Body, c.capsule);
    EXPECT_EQ(feedLines(c.lines), c.output);
    EXPECT_EQ(scanContext.state, c.state);
    EXPECT_EQ(contextSummary(), c.counts);
    EXPECT_EQ(pendingSummary(), c.pending);
    EXPECT_EQ(scanContext.heldLine->view, c.held);
  }
}

// The expected STATE record, with the empty line that precedes it. SUM is 0 whatever the branch
// line says: a state bound by a line with SUM=1 still gets SUM=0. The id is passed as text so that
// a case can spell out values such as -4 or 70000.
std::string stateRecord(const std::string& name, const std::string& id) {
  return "\n@NODE TYPE=STATE NAME=\"" + name + "\"@State @BRANCH MARK=TB ID=" + id + " SUM=0@'" +
         name + "'@/BRANCH@@/NODE@\n";
}

}  // namespace

// Transition, choice-point and guard markers on the way through startTransition. The name is
// looked for behind the transition tag if there is one, otherwise behind the choice-point tag, and
// the line is cut at the name's closing apostrophe before the kind is decided. In "//{{{ZMT
// transition 't1' guard 'g'" the guard tag lies behind that cut, so the result is a transition;
// with the guard tag in front it is a guard, still named t1.
TEST(BodyRecognizer, TransitionMarkerLines) {
  // Two orders inside the handler show in these cases. The capsule record is written before the
  // closing apostrophe is looked for, so an unclosed name still produces it. The header test comes
  // before the markers, so on a line that is both, BranchWait replaces the Header state just set.
  runCases({
      {"a transition marker names the pending transition; the line before it stays held",
       kElements, "Cap", {"a();\n", "x //{{{ZMT transition 't1' y\n"},
       "", ScanState::BranchWait, "transitions=1 transitionList=['t1']", "transition 't1'",
       "a();\n"},
      {"a guard tag before the name makes a guard named after the transition",
       kElements, "Cap", {"// guard 'g' {{{ZMT transition 't1' x\n"},
       "", ScanState::BranchWait, "guards=1 transitionList=['t1']", "guard 't1'", ""},
      {"a guard tag behind the name is cut away with the rest of the line",
       kElements, "Cap", {"//{{{ZMT transition 't1' guard 'g'\n"},
       "", ScanState::BranchWait, "transitions=1 transitionList=['t1']", "transition 't1'", ""},
      {"a choice point", kElements, "Cap", {"//{{{ZMT choicePoint 'c1'\n"},
       "", ScanState::BranchWait, "choicePoints=1 transitionList=['c1']", "choicePoint 'c1'", ""},
      {"a guard takes the choice point's name",
       kElements, "Cap", {"// guard 'g' {{{ZMT choicePoint 'c1'\n"},
       "", ScanState::BranchWait, "guards=1 transitionList=['c1']", "guard 'c1'", ""},
      {"a transition tag wins over the choice-point marker on its line",
       kElements, "Cap", {"//{{{ZMT choicePoint 'c1' transition 't9'\n"},
       "", ScanState::BranchWait, "transitions=1 transitionList=['t9']", "transition 't9'", ""},
      {"a state tag on a transition marker line is no state",
       kElements, "Cap", {"//{{{ZMT state 'S1' {{{ZMT transition 't1'\n"},
       "", ScanState::BranchWait, "transitions=1 transitionList=['t1']", "transition 't1'", ""},
      {"the same name twice is listed and counted twice",
       kElements, "Cap", {"//{{{ZMT transition 't1'\n", kEnd, "//{{{ZMT transition 't1'\n"},
       "", ScanState::BranchWait, "transitions=2 transitionList=['t1','t1']", "transition 't1'",
       ""},
      {"a name without a closing apostrophe is only held, after the missing capsule record",
       kElements, nullptr, {"//{{{ZMT transition 't1\n"},
       kUnknownCapsule, ScanState::Body, "", "", "//{{{ZMT transition 't1\n"},
      {"an empty name still counts, lists and waits for its branch line",
       kElements, "Cap", {"//{{{ZMT transition ''\n"},
       "", ScanState::BranchWait, "transitions=1 transitionList=['']", "transition ''", ""},
      {"a guard and a transition tag without a transition marker form an element marker line "
       "with nothing to take",
       kElements, "Cap", {"//{{{ZMT guard 'g' transition 't1'\n"},
       "", ScanState::Body, "", "", "//{{{ZMT guard 'g' transition 't1'\n"},
      {"a chains-dialect transition marker line never names the capsule",
       kLegacy, nullptr, {"//{{{ZMT classifier 'A::B' transition 't1'\n"},
       kUnknownCapsule, ScanState::BranchWait, "transitions=1 transitionList=['t1']",
       "transition 't1'", ""},
      {"a chains-dialect choice point", kCommented, "Cap",
       {"//{{{ZMT classifier 'A::B' choicePoint 'c1'\n"},
       "", ScanState::BranchWait, "choicePoints=1 transitionList=['c1']", "choicePoint 'c1'", ""},
      {"in the chains dialects a transition tag without the classifier marker is no marker",
       kLegacy, "Cap", {"// transition 't1'\n"},
       "", ScanState::Body, "", "", "// transition 't1'\n"},
      {"a header line ends the section", kElements, "Cap", {"VE 3\n"},
       "", ScanState::Header, "", "", "VE 3\n"},
      {"a header line that is also a transition marker line waits for its branch line",
       kElements, "Cap", {"VE //{{{ZMT transition 't1'\n"},
       "", ScanState::BranchWait, "transitions=1 transitionList=['t1']", "transition 't1'", ""},
      {"NUL bytes are ordinary bytes, before the marker and inside the name",
       kElements, "Cap", {"a\0b //{{{ZMT transition 't\0x'\n"s},
       "", ScanState::BranchWait, "transitions=1 transitionList=['t\0x']"s, "transition 't\0x'"s,
       ""},
  });
}

// State, entry, exit and operation markers on the way through startPendingElement. The name comes
// from the first tag in the order exit, enter, state, operation, but each tag present then refills
// the element, so the last one decides kind and flags. For "state 'A' exit 'B'" the name is B,
// taken behind exit; the exit entry is filled first and the state entry overwrites it, which
// leaves state 'B'.
TEST(BodyRecognizer, ElementMarkerLines) {
  // In the Pump case the tag places are found before the capsule record cuts the line behind the
  // classifier path. The place of the enter tag then lies past the end of the shortened line, no
  // closing apostrophe is found from there, and nothing becomes pending. Once the capsule record
  // exists there is no such cut, so the same tag on a later line is taken.
  runCases({
      {"an exit marker leaves the exit action pending and holds the line cut at the name",
       kElements, "Cap", {"x //{{{ZMT exit 'S1' y\n"},
       "", ScanState::Body, "", "exit 'S1'", "x //{{{ZMT exit 'S1"},
      {"exit and enter on one line: the name behind exit, an entry action pending",
       kElements, "Cap", {"//{{{ZMT exit 'S1' enter 'S2'\n"},
       "", ScanState::Body, "", "enter 'S1'", "//{{{ZMT exit 'S1"},
      {"the name is taken behind the first tag in tag order, not in line order",
       kElements, "Cap", {"//{{{ZMT state 'A' exit 'B'\n"},
       "", ScanState::Body, "", "state 'B'", "//{{{ZMT state 'A' exit 'B"},
      {"state and operation on one line leave the operation pending under the state's name",
       kElements, "Cap", {"//{{{ZMT state 'S1' operation 'f'\n"},
       "", ScanState::Body, "", "operation 'S1'", "//{{{ZMT state 'S1"},
      {"a second marker line replaces the pending element",
       kElements, "Cap", {"//{{{ZMT enter 'S1'\n", "//{{{ZMT state 'S2'\n"},
       "", ScanState::Body, "", "state 'S2'", "//{{{ZMT state 'S2"},
      {"a name without a closing apostrophe leaves nothing pending",
       kElements, nullptr, {"//{{{ZMT state 'S1\n"},
       kUnknownCapsule, ScanState::Body, "", "", "//{{{ZMT state 'S1\n"},
      {"an element tag without the model marker is no marker",
       kElements, "Cap", {"// state 'S1'\n"}, "", ScanState::Body, "", "", "// state 'S1'\n"},
      {"in the chains dialects an element tag needs the classifier marker",
       kLegacy, "Cap", {"//{{{ZMT state 'S1'\n"}, "", ScanState::Body, "", "",
       "//{{{ZMT state 'S1'\n"},
      {"the first marker line names the capsule and a tag behind the path is not seen",
       kLegacy, nullptr, {"//{{{ZMT classifier 'A::Pump' enter 'S1'\n"},
       "NODE TYPE=CAPSULE NAME=\"Pump\"@\n\n", ScanState::Body, "", "",
       "//{{{ZMT classifier 'A::Pump"},
      {"the same tag on a later marker line is seen",
       kCommented, nullptr,
       {"//{{{ZMT classifier 'A::Valve' state 'S0'\n", "@BRANCH MARK=TB ID=1 SUM=0@{\n",
        "//{{{ZMT classifier 'A::Valve' state 'S1'\n"},
       "NODE TYPE=CAPSULE NAME=\"Valve\"@\n\n", ScanState::Body, "", "state 'S1'",
       "//{{{ZMT classifier 'A::Valve' state 'S1"},
      {"a classifier marker line is not cut once the capsule record is written",
       kLegacy, "Cap", {"//{{{ZMT classifier 'A::B' state 'S1'\n"},
       "", ScanState::Body, "", "state 'S1'", "//{{{ZMT classifier 'A::B' state 'S1"},
      {"a marker line holding INLINE_CHAINS stays a marker line",
       kElements, "Cap", {"//{{{ZMT state 'S1' INLINE_CHAINS 1\n"},
       "", ScanState::Body, "", "state 'S1'", "//{{{ZMT state 'S1"},
      {"a classifier line holding INLINE_CHAINS names the capsule and stays in the body",
       kLegacy, nullptr, {"INLINE_CHAINS 1 //{{{ZMT classifier 'A::B'\n"},
       "NODE TYPE=CAPSULE NAME=\"B\"@\n\n", ScanState::Body, "", "",
       "INLINE_CHAINS 1 //{{{ZMT classifier 'A::B"},
      {"an INLINE_CHAINS line opens the block and writes the missing capsule record",
       kElements, nullptr, {"INLINE_CHAINS 1\n"},
       kUnknownCapsule, ScanState::InlineChain, "", "", ""},
      {"an INLINE_CHAINS line cancels the pending element and is not held",
       kElements, "Cap", {"//{{{ZMT enter 'S1'\n", "INLINE_CHAINS 1\n"},
       "", ScanState::InlineChain, "", "", "//{{{ZMT enter 'S1"},
      {"a NUL byte inside a name is kept", kElements, "Cap", {"//{{{ZMT state 'S\0x' y\n"s},
       "", ScanState::Body, "", "state 'S\0x'"s, "//{{{ZMT state 'S\0x"s},
  });
}

// What a branch line does with the pending elements. The state part runs first, listing the
// element and writing any STATE record, then the exit, entry or operation part writes its METHOD
// record and the branch line and switches to the copy state. A plain state has no METHOD record,
// so its branch line is held but not written.
TEST(BodyRecognizer, BranchLines) {
  // The branch line is left out here, since the cases append it themselves. The link name puts X
  // before the name of an exit action and T before that of an entry action or operation.
  const std::string exitRecord =
      "@NODE TYPE=METHOD NAME=\"Exit of S1\" LINK NAME=\"Cap,XS1\"@Exit Action of 'S1'\n";
  // An operation is written only if the line straight after its marker holds NODE. That test is
  // made once, before the line's own markers are looked at, so a branch line directly behind the
  // marker is itself the line tested: without NODE in it the operation is dropped, with NODE it is
  // written. An id that can't be read ends the binding before a flag is cleared, so the element
  // stays pending for a later branch line.
  runCases({
      {"deferred mode: an exit action gets its METHOD record and the branch line",
       kElements, "Cap", {"x //{{{ZMT exit 'S1' y\n", "@BRANCH MARK=TB ID=12 SUM=0@{\n"},
       exitRecord + "@BRANCH MARK=TB ID=12 SUM=0@{\n", ScanState::ExitCopy,
       "states=1 exitActions=1 stateListLength=1 stateList=[exit 'S1' 12]", "",
       "@BRANCH MARK=TB ID=12 SUM=0@{\n"},
      {"inline mode: a state gets its STATE record; the branch line is not echoed",
       kElements, "Cap", {kBehavior, "//{{{ZMT state 'S2'\n", "@BRANCH MARK=TB ID=5 SUM=1@\n"},
       "\n@NODE TYPE=STATE NAME=\"S2\"@State @BRANCH MARK=TB ID=5 SUM=0@'S2'@/BRANCH@@/NODE@\n",
       ScanState::Body, "states=1 inlineStates=2 stateListLength=1 stateList=[state 'S2' 5]", "",
       "@BRANCH MARK=TB ID=5 SUM=1@\n"},
      {"inline mode: a new exit action gets its STATE record before its METHOD record",
       kElements, "Cap", {kBehavior, "//{{{ZMT exit 'S1'\n", "@BRANCH MARK=TB ID=12 SUM=0@{\n"},
       stateRecord("S1", "12") + exitRecord + "@BRANCH MARK=TB ID=12 SUM=0@{\n",
       ScanState::ExitCopy,
       "states=1 exitActions=1 inlineStates=2 stateListLength=1 stateList=[exit 'S1' 12]", "",
       "@BRANCH MARK=TB ID=12 SUM=0@{\n"},
      {"an entry action links with T", kElements, "Cap",
       {"//{{{ZMT enter 'S1'\n", "@BRANCH MARK=TB ID=13 SUM=0@{\n"},
       "@NODE TYPE=METHOD NAME=\"Entry of S1\" LINK NAME=\"Cap,TS1\"@Entry Action of 'S1'\n"
       "@BRANCH MARK=TB ID=13 SUM=0@{\n",
       ScanState::EntryCopy, "states=1 entryActions=1 stateListLength=1 stateList=[enter 'S1' 13]",
       "", "@BRANCH MARK=TB ID=13 SUM=0@{\n"},
      {"a STATE record shows a branch id above 16 bits whole",
       kElements, "Cap", {kBehavior, "//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=70000 SUM=0@{\n"},
       stateRecord("S1", "70000"), ScanState::Body,
       "states=1 inlineStates=2 stateListLength=1 stateList=[state 'S1' 70000]", "",
       "@BRANCH MARK=TB ID=70000 SUM=0@{\n"},
      {"the id is the decimal reading of the text up to the first space",
       kElements, "Cap", {kBehavior, "//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=-4x SUM=0@{\n"},
       stateRecord("S1", "-4"), ScanState::Body,
       "states=1 inlineStates=2 stateListLength=1 stateList=[state 'S1' -4]", "",
       "@BRANCH MARK=TB ID=-4x SUM=0@{\n"},
      {"an operation whose marker is followed by a NODE line is written",
       kElements, "Cap",
       {"//{{{ZMT operation 'f'\n", "@NODE TYPE=METHOD\n", "@BRANCH MARK=TB ID=8 SUM=0@{\n"},
       "@NODE TYPE=METHOD NAME=\"f\" LINK NAME=\"Cap,Tf\"@Operation 'f'\n"
       "@BRANCH MARK=TB ID=8 SUM=0@{\n",
       ScanState::OperationCopy, "operations=1", "", "@BRANCH MARK=TB ID=8 SUM=0@{\n"},
      {"the branch line right after the operation marker is the line tested for NODE",
       kElements, "Cap", {"//{{{ZMT operation 'f'\n", "@BRANCH MARK=TB ID=8 SUM=0@{\n"},
       "", ScanState::Body, "", "", "@BRANCH MARK=TB ID=8 SUM=0@{\n"},
      {"a branch line that itself holds NODE keeps the operation",
       kElements, "Cap", {"//{{{ZMT operation 'f'\n", "@BRANCH MARK=TB ID=8 SUM=0@{ NODE\n"},
       "@NODE TYPE=METHOD NAME=\"f\" LINK NAME=\"Cap,Tf\"@Operation 'f'\n"
       "@BRANCH MARK=TB ID=8 SUM=0@{ NODE\n",
       ScanState::OperationCopy, "operations=1", "", "@BRANCH MARK=TB ID=8 SUM=0@{ NODE\n"},
      {"only the line right after the operation marker is tested for NODE",
       kElements, "Cap",
       {"//{{{ZMT operation 'f'\n", "x();\n", "@NODE TYPE=METHOD\n",
        "@BRANCH MARK=TB ID=8 SUM=0@{\n"},
       "", ScanState::Body, "", "", "@BRANCH MARK=TB ID=8 SUM=0@{\n"},
      {"state and operation on one line: the branch line binds only the operation",
       kElements, "Cap",
       {"//{{{ZMT state 'S1' operation 'f'\n", "@NODE TYPE=METHOD\n",
        "@BRANCH MARK=TB ID=3 SUM=0@{\n"},
       "@NODE TYPE=METHOD NAME=\"S1\" LINK NAME=\"Cap,TS1\"@Operation 'S1'\n"
       "@BRANCH MARK=TB ID=3 SUM=0@{\n",
       ScanState::OperationCopy, "operations=1", "", "@BRANCH MARK=TB ID=3 SUM=0@{\n"},
      {"a replaced element is never bound",
       kElements, "Cap",
       {"//{{{ZMT enter 'S1'\n", "//{{{ZMT state 'S2'\n", "@BRANCH MARK=TB ID=4 SUM=0@{\n"},
       "", ScanState::Body, "states=1 stateListLength=1 stateList=[state 'S2' 4]", "",
       "@BRANCH MARK=TB ID=4 SUM=0@{\n"},
      {"a branch line without a space after the id binds nothing",
       kElements, "Cap", {"//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=9\n"},
       "", ScanState::Body, "", "state 'S1'", "@BRANCH MARK=TB ID=9\n"},
      {"a branch line without a space still writes the missing capsule record",
       kElements, nullptr, {"@BRANCH MARK=TB ID=9\n"},
       kUnknownCapsule, ScanState::Body, "", "", "@BRANCH MARK=TB ID=9\n"},
      {"a branch line with nothing pending is only held",
       kElements, "Cap", {"@BRANCH MARK=TB ID=7 SUM=0@{\n"},
       "", ScanState::Body, "", "", "@BRANCH MARK=TB ID=7 SUM=0@{\n"},
  });
}

// STATE records are written at once when inlineStateCount is not zero at the moment a state is
// bound, and are otherwise deferred. Behaviour lines raise the count only while the state list is
// empty: two of them and one state give 3, whereas one that comes after the first listed state
// leaves it at 0 and the scan in deferred mode.
TEST(BodyRecognizer, InlineAndDeferredStateRecords) {
  const std::string entryRecord =
      "@NODE TYPE=METHOD NAME=\"Entry of S1\" LINK NAME=\"Cap,TS1\"@Entry Action of 'S1'\n";
  // In the last case the entry action S1 is listed and raises the inline count from 1 to 2. The
  // state S1 that follows is of another kind, so it adds to stateCount but is not listed, gets no
  // STATE record and leaves the inline count at 2.
  runCases({
      {"two behaviour-function lines before any state count twice",
       kElements, "Cap", {kBehavior, kBehavior, "//{{{ZMT state 'S1'\n",
                          "@BRANCH MARK=TB ID=5 SUM=0@{\n"},
       stateRecord("S1", "5"), ScanState::Body,
       "states=1 inlineStates=3 stateListLength=1 stateList=[state 'S1' 5]", "",
       "@BRANCH MARK=TB ID=5 SUM=0@{\n"},
      {"a behaviour-function line after a state is listed changes nothing",
       kElements, "Cap",
       {"//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=1 SUM=0@{\n", kBehavior,
        "//{{{ZMT state 'S2'\n", "@BRANCH MARK=TB ID=2 SUM=0@{\n"},
       "", ScanState::Body,
       "states=2 stateListLength=2 stateList=[state 'S1' 1, state 'S2' 2]", "",
       "@BRANCH MARK=TB ID=2 SUM=0@{\n"},
      {"a state listed again gets a second STATE record",
       kElements, "Cap",
       {kBehavior, "//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=1 SUM=0@{\n",
        "//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=2 SUM=0@{\n"},
       stateRecord("S1", "1") + stateRecord("S1", "2"), ScanState::Body,
       "states=2 inlineStates=3 stateListLength=2 stateList=[state 'S1' 1, state 'S1' 2]", "",
       "@BRANCH MARK=TB ID=2 SUM=0@{\n"},
      {"a state not listed under an entry action's name gets no STATE record",
       kElements, "Cap",
       {kBehavior, "//{{{ZMT enter 'S1'\n", "@BRANCH MARK=TB ID=1 SUM=0@{\n", kEnd,
        "//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=2 SUM=0@{\n"},
       stateRecord("S1", "1") + entryRecord + "@BRANCH MARK=TB ID=1 SUM=0@{\n" + kEnd + "\n",
       ScanState::Body,
       "states=2 entryActions=1 inlineStates=2 stateListLength=1 stateList=[enter 'S1' 1]", "",
       "@BRANCH MARK=TB ID=2 SUM=0@{\n"},
  });
}

// Each state, entry or exit marker bound under a name already listed: listed again only when
// the first listed element of that name has the same kind; counted as bound either way.
TEST(BodyRecognizer, StateListMerge) {
  // All nine ordered pairs are tried. The three with equal kinds end with two listed elements, the
  // other six with one, and stateCount is 2 in each.
  const char* const kinds[] = {"state", "enter", "exit"};
  for (const char* first : kinds) {
    for (const char* second : kinds) {
      SCOPED_TRACE(std::string(first) + " then " + second);
      startScan(kElements, ScanState::Body, "Cap");
      // An entry or exit action is followed by its copied body, which the end line closes.
      auto bind = [](const char* kind, const char* id) {
        std::vector<std::string> lines = {"//{{{ZMT " + std::string(kind) + " 'S1'\n",
                                          "@BRANCH MARK=TB ID=" + std::string(id) + " SUM=0@{\n"};
        // Binding an entry or exit action moves the scan into a copy state, where the second
        // marker line would be copied as code instead of being recognised. A plain state leaves
        // the scan in the body and needs no end line.
        if (std::string(kind) != "state") lines.push_back(kEnd);
        return lines;
      };
      feedLines(bind(first, "1"));
      feedLines(bind(second, "2"));
      std::string expected = "stateList=[" + std::string(first) + " 'S1' 1";
      // One side is made a std::string so that the texts are compared; two const char pointers
      // would be compared by address.
      if (std::string(first) == second) expected += ", " + std::string(second) + " 'S1' 2";
      expected += "]";
      EXPECT_EQ(scanContext.state, ScanState::Body);
      EXPECT_EQ(scanContext.stateCount, 2u);
      EXPECT_EQ(scanContext.stateList.items.size(), std::string(first) == second ? 2u : 1u);
      const std::string summary = contextSummary();
      // Only the tail from the list onwards is compared, because the entry and exit action counts
      // in front of it differ from pair to pair.
      EXPECT_EQ(summary.substr(summary.find("stateList=")), expected);
    }
  }
  // A different name is listed whatever was listed before.
  startScan(kElements, ScanState::Body, "Cap");
  // The kinds differ here as well, so it is the new name alone that gets S2 listed.
  feedLines({"//{{{ZMT enter 'S1'\n", "@BRANCH MARK=TB ID=1 SUM=0@{\n", kEnd,
             "//{{{ZMT state 'S2'\n", "@BRANCH MARK=TB ID=2 SUM=0@{\n"});
  EXPECT_EQ(contextSummary(),
            "states=2 entryActions=1 stateListLength=2 stateList=[enter 'S1' 1, state 'S2' 2]");
}

// Pending elements are no part of the section reset: a state-like element left unbound by
// one section is bound by the first branch line of the next.
TEST(BodyRecognizer, PendingElementSurvivesNewSection) {
  startScan(kElements, ScanState::Body, "Cap");
  SectionResult result;
  // The marker is the section's last line before the header, so it has no branch line to bind it.
  // Elements are counted when bound, which is why the summary below is still empty although one is
  // waiting.
  EXPECT_EQ(scanSectionOf("//{{{ZMT enter 'S1'\nVE 2\n", result), TreeEnd);
  ASSERT_EQ(result, SectionResult::NextSection);
  // The header line starts the next section; the section loop then runs it to its end.
  EXPECT_EQ(feedLines({scanContext.lineBuffer}), "VE 2 Tarvex 6.5.341.0\n");
  EXPECT_EQ(contextSummary(), "");
  // The first branch line of the new section finds the entry action still pending. The section has
  // no capsule record yet, so the unknown one is written first, while the link still carries the
  // name Cap from the earlier scan.
  EXPECT_EQ(scanSectionOf(kPrologueToBody + "@BRANCH MARK=TB ID=4 SUM=0@{\n", result),
            kPrologueToBodyOutput + kUnknownCapsule +
                "@NODE TYPE=METHOD NAME=\"Entry of S1\" LINK NAME=\"Cap,TS1\"@"
                "Entry Action of 'S1'\n@BRANCH MARK=TB ID=4 SUM=0@{\n" + std::string(TreeEnd));
  EXPECT_EQ(result, SectionResult::EndOfInput);
  // The input stops without a node end, so the scan is still copying the entry action's body.
  EXPECT_EQ(scanContext.state, ScanState::EntryCopy);
  EXPECT_EQ(contextSummary(), "states=1 entryActions=1 stateListLength=1 stateList=[enter 'S1' 4]");
}

// The section loop reads code lines in runs; a branch line among them still writes the
// missing capsule record, so that a later classifier marker does not name the capsule.
TEST(BodyRecognizer, BranchLineAmongCodeLinesWritesTheMissingCapsuleRecord) {
  startScan(kLegacy, ScanState::Header);
  feedLines({"VE 2\n"});
  SectionResult result;
  // Nothing is pending at the branch line, yet it must not pass as plain code: it settles the
  // capsule as unknown. If it were merely held, the classifier line further down would find no
  // record written and name the capsule Pump.
  EXPECT_EQ(scanSectionOf(kPrologueToBody + "a();\n@BRANCH MARK=TB ID=4 SUM=0@{\nb();\n"
                                            "//{{{ZMT classifier 'A::Pump' state 'S1'\n",
                          result),
            kPrologueToBodyOutput + kUnknownCapsule + std::string(TreeEnd));
  EXPECT_EQ(result, SectionResult::EndOfInput);
}

// Transition names are cut to 999 bytes where records print them; the listed element and
// state-like element names stay whole.
TEST(BodyRecognizer, LongNames) {
  // Longer than the 999 bytes a pending transition name can hold, so that a cut name and a whole
  // one differ.
  const std::string name(1200, 'n');
  startScan(kElements, ScanState::Body, "Cap");
  EXPECT_EQ(feedLines({"//{{{ZMT transition '" + name + "'\n"}), "");
  EXPECT_EQ(scanContext.pendingName, name.substr(0, 999));
  ASSERT_EQ(scanContext.transitionList.items.size(), 1u);
  // The list is given the name as it stands in the line, not the shortened copy kept for the
  // binder, so all 1200 bytes are there.
  EXPECT_EQ(scanContext.transitionList.items[0].name(), name);
  const std::string cut = name.substr(0, 999);
  // The cut name appears in all three places of the TRANSITION record: the NAME, the quoted text
  // and the link. The record has SUM=1, while the branch line behind it is written unchanged with
  // its SUM=3.
  EXPECT_EQ(feedLines({"@BRANCH MARK=TB ID=42 SUM=3@{\n"}),
            "@NODE TYPE=TRANSITION NAME=\"" + cut + "\"@Transition @BRANCH MARK=TB ID=42 SUM=1@'" +
                cut + "'@/BRANCH LINK NAME=\"Cap,T" + cut + "\"@\n@BRANCH MARK=TB ID=42 SUM=3@{\n");

  // The state-like counterpart: the element keeps its name in a string without a limit, so both
  // places in the STATE record show all 1200 bytes.
  startScan(kElements, ScanState::Body, "Cap");
  EXPECT_EQ(feedLines({kBehavior, "//{{{ZMT state '" + name + "'\n",
                       "@BRANCH MARK=TB ID=5 SUM=0@{\n"}),
            stateRecord(name, "5"));
}

// The counters go on past 16 and 32 bits.
TEST(BodyRecognizer, CountersDoNotWrap) {
  startScan(kElements, ScanState::Body, "Cap");
  // Each counter starts at the largest value of a narrower type, so a single step shows whether it
  // wraps: 0xFFFF must become 0x10000, and 0xFFFFFFFF must become 0x100000000 and not 0.
  scanContext.stateCount = 0xFFFF;
  // Being non-zero, this seed also turns on the immediate STATE record, so no behaviour line is
  // needed below.
  scanContext.inlineStateCount = 0xFFFF;
  scanContext.transitionCount = 0xFFFFFFFFu;
  // The state goes first because binding it leaves the scan in the body; after the transition
  // marker the scan would be waiting for a branch line.
  EXPECT_EQ(feedLines({"//{{{ZMT state 'S1'\n", "@BRANCH MARK=TB ID=5 SUM=0@{\n",
                       "//{{{ZMT transition 't1'\n"}),
            stateRecord("S1", "5"));
  EXPECT_EQ(scanContext.stateCount, 0x10000u);
  EXPECT_EQ(scanContext.inlineStateCount, 0x10000u);
  EXPECT_EQ(scanContext.transitionCount, 0x100000000u);
}
