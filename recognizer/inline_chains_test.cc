// Inline chain handlers: chain names and branch ids taken from the block's lines, each chain
// listed once per section with its chain record, chain-end record and console line.
#include "recognizer/inline_chains.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rewriter/fdc_records.h"
#include "rewriter/scan_context.h"
#include "tests/support/scan_harness.h"

namespace {

constexpr MarkerDialect kLegacy = MarkerDialect::LegacyChains;
constexpr MarkerDialect kCommented = MarkerDialect::CommentedChains;
// The cases expect the same naming and console line from this dialect as from kCommented. It is
// the one used when a transition marker has to list an element ahead of the chain.
constexpr MarkerDialect kElements = MarkerDialect::ElementMarkers;

// Ends the block: the state returns to Body and the held line is emptied, whether or not a chain
// was begun.
const std::string kEnd = "}@/BRANCH@@/NODE@\n";

// The id is the decimal value, not the text taken from the line: "17a" is expected as 17, and a
// chain without any id as 0. The link clause holds the "Cap" that the tests pass to startScan.
std::string chainRecord(const std::string& name, const std::string& id) {
  return "@NODE TYPE=TRANSITION NAME=\"" + name + "\"@Transition @BRANCH MARK=TB ID=" + id +
         " SUM=1@'" + name + "'@/BRANCH LINK NAME=\"Cap,T" + name + "\"@\n";
}

// Unlike the chain record, this one repeats the id text unconverted, so "18b" stays "18b" and a
// run that took no id gives an empty string.
std::string chainEnd(const std::string& idText) {
  return "@BRANCH MARK=TB ID=" + idText + " SUM=20@{\n@COMMENT@ @/COMMENT@\n}@/BRANCH@@/NODE@\n\n";
}

std::string announced(const std::string& name) { return "ENQUEUE ... [" + name + "]!\n"; }

// Keeps a name that was taken but is empty, shown as two quotes, apart from no name at all. The
// handler treats them differently: an empty name is used as it is, a missing one becomes "unknown
// transition".
std::string shown(const std::optional<std::string>& text) {
  return text ? "'" + *text + "'" : "none";
}

// One run of a chain handler, with everything it may touch: written records, console lines, state,
// the section's list, and the id and name carried in the context.
struct ChainCase {
  const char* what;
  MarkerDialect dialect;
  ScanState start;  // InlineChain, or Body to list marker elements first
  std::vector<std::string> lines;
  std::string output;
  std::string messages;
  ScanState state;
  // Empty when the run listed nothing, as after a chain end without a chain begin.
  std::string counts;    // contextSummary()
  std::string branchId;  // chainBranchId afterwards, quoted, or "none"
  std::string name;      // chainName afterwards, quoted, or "none"
  // Becomes empty at a chain end or a node end, even for a duplicate chain that writes no record.
  // A chain begin alone leaves it as it was.
  std::string held;      // the held line starts as "h\n"
};

void runCases(const std::vector<ChainCase>& cases) {
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    startScan(c.dialect, c.start, "Cap");
    scanContext.heldLine = "h\n";
    CapturedMessages messages;
    EXPECT_EQ(feedLines(c.lines), c.output);
    EXPECT_EQ(messages.text(), c.messages);
    EXPECT_EQ(scanContext.state, c.state);
    EXPECT_EQ(contextSummary(), c.counts);
    EXPECT_EQ(shown(scanContext.chainBranchId), c.branchId);
    EXPECT_EQ(shown(scanContext.chainName), c.name);
    EXPECT_EQ(scanContext.heldLine->view, c.held);
  }
}

}  // namespace

// In these dialects the order of steps within one line decides what is seen. The id is taken first
// and the line is cut at " SUM", then the name is taken and the line is cut at its closing quote,
// and what remains is searched for chain begin, chain end and node end. So "ID=4 SUM=1@
// chainBegin();" yields the id 4 but no chain.
TEST(InlineChains, CommentedChains) {
  // A failed cut leaves the line whole and the earlier value in place. "ID=4@ chainBegin();
  // transitionEnd();" has no " SUM", so the chain gets the earlier id 17 and both its begin and
  // its end are seen on that line. In the same way "transition 't6 chainBegin();" lacks the
  // closing quote and begins a chain under the earlier name t5. The name "%s%n%d" would show up
  // changed if the notice were ever used as a format string.
  runCases({
      {"a new chain: record, console line, chain-end record; no block line is copied",
       kCommented, ScanState::InlineChain,
       {"@BRANCH MARK=TB ID=17 SUM=20@{\n", "@COMMENT@/* transition 't5' */@/COMMENT@\n",
        "chainBegin();\n", "x();\n", "transitionEnd();\n", kEnd},
       "@NODE TYPE=TRANSITION NAME=\"t5\"@Transition @BRANCH MARK=TB ID=17 SUM=1@'t5'@/BRANCH"
       " LINK NAME=\"Cap,Tt5\"@\n"
       "@BRANCH MARK=TB ID=17 SUM=20@{\n@COMMENT@ @/COMMENT@\n}@/BRANCH@@/NODE@\n\n",
       "ENQUEUE ... [t5]!\n", ScanState::Body, "transitions=1 transitionList=['t5']", "'17'",
       "'t5'", ""},
      {"before any transition comment a chain is an unknown transition",
       kElements, ScanState::InlineChain, {"@BRANCH MARK=TB ID=3 SUM=20@{\n", "chainBegin();\n"},
       chainRecord("unknown transition", "3"), announced("unknown transition"),
       ScanState::InlineChain, "transitions=1 transitionList=['unknown transition']", "'3'",
       "none", "h\n"},
      {"an empty name taken counts as a name",
       kCommented, ScanState::InlineChain,
       {"@COMMENT@/ transition '' @/COMMENT@\n", "@BRANCH MARK=TB ID=3 SUM=20@{\n",
        "chainBegin();\n"},
       chainRecord("", "3"), announced(""), ScanState::InlineChain,
       "transitions=1 transitionList=['']", "'3'", "''", "h\n"},
      {"a comment without @COMMENT@/ names nothing",
       kCommented, ScanState::InlineChain,
       {"@BRANCH MARK=TB ID=3 SUM=20@{\n", "// transition 't9'\n", "chainBegin();\n"},
       chainRecord("unknown transition", "3"), announced("unknown transition"),
       ScanState::InlineChain, "transitions=1 transitionList=['unknown transition']", "'3'",
       "none", "h\n"},
      {"a second chain of the same name gives nothing, its chain end included",
       kCommented, ScanState::InlineChain,
       {"@BRANCH MARK=TB ID=17 SUM=20@{\n", "@COMMENT@/ transition 't5'\n", "chainBegin();\n",
        "transitionEnd();\n", "chainBegin();\n", "transitionEnd();\n"},
       chainRecord("t5", "17") + chainEnd("17"), announced("t5"), ScanState::InlineChain,
       "transitions=1 transitionList=['t5']", "'17'", "'t5'", ""},
      {"a chain named like a transition marker of the section is a duplicate",
       kElements, ScanState::Body,
       {"//{{{ZMT transition 't5'\n", kEnd, "INLINE_CHAINS 1\n", "@BRANCH MARK=TB ID=17 SUM=20@{\n",
        "@COMMENT@/ transition 't5'\n", "chainBegin();\n", "transitionEnd();\n", kEnd},
       "", "", ScanState::Body, "transitions=1 transitionList=['t5']", "'17'", "'t5'", ""},
      {"the line is cut at SUM, so a node end behind it is not seen",
       kCommented, ScanState::InlineChain, {"@BRANCH MARK=TB ID=4 SUM=1@}@/BRANCH@@/NODE@\n"},
       "", "", ScanState::InlineChain, "", "'4'", "none", "h\n"},
      {"a chain begin behind SUM is not seen",
       kCommented, ScanState::InlineChain,
       {"@COMMENT@/ transition 't5'\n", "@BRANCH MARK=TB ID=4 SUM=1@ chainBegin();\n"},
       "", "", ScanState::InlineChain, "", "'4'", "'t5'", "h\n"},
      {"the name follows the first transition tag of the line, and the cut hides what follows",
       kCommented, ScanState::InlineChain,
       {"x transition 'a' @COMMENT@/ transition 'b' chainBegin();\n"},
       "", "", ScanState::InlineChain, "", "none", "'a'", "h\n"},
      {"a mark without SUM keeps the earlier id and leaves the line whole",
       kCommented, ScanState::InlineChain,
       {"@BRANCH MARK=TB ID=17 SUM=1@\n", "@COMMENT@/ transition 't5'\n",
        "@BRANCH MARK=TB ID=4@ chainBegin(); transitionEnd();\n"},
       chainRecord("t5", "17") + chainEnd("17"), announced("t5"), ScanState::InlineChain,
       "transitions=1 transitionList=['t5']", "'17'", "'t5'", ""},
      {"a name without closing quote keeps the earlier name; no id taken in the run is empty",
       kCommented, ScanState::InlineChain,
       {"@COMMENT@/ transition 't5'\n", "@COMMENT@/ transition 't6 chainBegin();\n",
        "transitionEnd();\n"},
       chainRecord("t5", "0") + chainEnd(""), announced("t5"), ScanState::InlineChain,
       "transitions=1 transitionList=['t5']", "none", "'t5'", ""},
      {"a branch line between begin and end gives the chain end the new id text",
       kCommented, ScanState::InlineChain,
       {"@BRANCH MARK=TB ID=17a SUM=1@\n", "@COMMENT@/ transition 't5'\n", "chainBegin();\n",
        "@BRANCH MARK=TB ID=18b SUM=2@\n", "transitionEnd();\n"},
       chainRecord("t5", "17") + chainEnd("18b"), announced("t5"), ScanState::InlineChain,
       "transitions=1 transitionList=['t5']", "'18b'", "'t5'", ""},
      {"the console line shows the name as it is",
       kCommented, ScanState::InlineChain,
       {"@BRANCH MARK=TB ID=1 SUM=1@\n", "@COMMENT@/ transition '%s%n%d'\n", "chainBegin();\n"},
       chainRecord("%s%n%d", "1"), announced("%s%n%d"), ScanState::InlineChain,
       "transitions=1 transitionList=['%s%n%d']", "'1'", "'%s%n%d'", "h\n"},
      {"a chain end without a chain begin in the run writes its record",
       kCommented, ScanState::InlineChain, {"@BRANCH MARK=TB ID=5 SUM=1@\n", "transitionEnd();\n"},
       chainEnd("5"), "", ScanState::InlineChain, "", "'5'", "none", ""},
      {"_COVMODEL ends the block", kCommented, ScanState::InlineChain, {"x _COVMODEL\n"},
       "", "", ScanState::Body, "", "none", "none", ""},
  });
}

// The legacy handler takes the id too but does not cut the line at " SUM", so a chain begin or
// node end behind it still counts. Its cuts come at the "@" after a source state and at the
// label's closing quote. The name is always source state, colon, label, with either part empty
// when it is missing: "S1:" or ":t2".
TEST(InlineChains, LegacyChains) {
  // The first case has a quoted "q" ahead of the chain begin. The label search starts at the chain
  // begin itself, so the label is t2 and the name "S1:t2".
  runCases({
      {"a chain is named by its source state and its label, with no console line",
       kLegacy, ScanState::InlineChain,
       {"@// Source state S1@\n", "@BRANCH MARK=TB ID=17 SUM=20@{\n",
        "/* \"q\" */ chainBegin(\"t2\");\n", "transitionEnd();\n", kEnd},
       chainRecord("S1:t2", "17") + chainEnd("17"), "", ScanState::Body,
       "transitions=1 transitionList=['S1:t2']", "'17'", "'S1'", ""},
      {"a chain begin behind the @ of a source-state line is not seen",
       kLegacy, ScanState::InlineChain, {"@// Source state S1@ chainBegin(\"t2\");\n"},
       "", "", ScanState::InlineChain, "", "none", "'S1'", "h\n"},
      {"the line stays whole behind SUM: chain begin and node end are seen",
       kLegacy, ScanState::InlineChain,
       {"@// Source state S1@\n",
        "@BRANCH MARK=TB ID=4 SUM=1@}@/BRANCH@@/NODE@ chainBegin(\"t2\");\n"},
       chainRecord("S1:t2", "4"), "", ScanState::Body, "transitions=1 transitionList=['S1:t2']",
       "'4'", "'S1'", ""},
      {"the cut at the label's closing quote hides a chain end behind it",
       kLegacy, ScanState::InlineChain,
       {"@// Source state S1@\n", "@BRANCH MARK=TB ID=4 SUM=1@\n",
        "chainBegin(\"t2\") transitionEnd();\n"},
       chainRecord("S1:t2", "4"), "", ScanState::InlineChain,
       "transitions=1 transitionList=['S1:t2']", "'4'", "'S1'", "h\n"},
      {"a label without its closing quote is empty; no id taken in the run is empty",
       kLegacy, ScanState::InlineChain,
       {"@// Source state S1@\n", "chainBegin(\"t2);\n", "transitionEnd();\n"},
       chainRecord("S1:", "0") + chainEnd(""), "", ScanState::InlineChain,
       "transitions=1 transitionList=['S1:']", "none", "'S1'", ""},
      {"before any source state the name is the colon and the label",
       kLegacy, ScanState::InlineChain, {"@BRANCH MARK=TB ID=4 SUM=1@\n", "chainBegin(\"t2\");\n"},
       chainRecord(":t2", "4"), "", ScanState::InlineChain, "transitions=1 transitionList=[':t2']",
       "'4'", "none", "h\n"},
      {"a source state without its closing @ keeps the earlier name",
       kLegacy, ScanState::InlineChain,
       {"@// Source state S1@\n", "@// Source state S2\n", "chainBegin(\"t2\");\n"},
       chainRecord("S1:t2", "0"), "", ScanState::InlineChain,
       "transitions=1 transitionList=['S1:t2']", "none", "'S1'", "h\n"},
  });
}

// The chain's id and name outlast the section; its list entry does not, so the same chain
// is new again in the next section.
TEST(InlineChains, NamesAndIdsCarryOverSections) {
  // The first section's block is fed line by line and leaves the id 17, the name t5 and one listed
  // transition in the context.
  startScan(kCommented, ScanState::InlineChain, "Cap");
  // Spans both sections, so the last check sees the notices of both in one text.
  CapturedMessages messages;
  // The returned output is not checked here, as the cases above cover the same block.
  feedLines({"@BRANCH MARK=TB ID=17 SUM=20@{\n", "@COMMENT@/ transition 't5'\n", "chainBegin();\n",
             "transitionEnd();\n", kEnd});
  // The next section: its header line, then the section loop through its prologue into a
  // block of its own.
  SectionResult result;
  // Reading stops at the header line of the next section, and that line stays in the context's
  // line buffer.
  scanSectionOf("VE 2\n", result);
  // An assertion that stops the test, because the next step feeds the line buffer and makes sense
  // only if it holds the header.
  ASSERT_EQ(result, SectionResult::NextSection);
  feedLines({scanContext.lineBuffer});
  // This block has no branch mark and no transition comment, so 17 and t5 can come only from the
  // section before. That a record is written at all shows the list was emptied, since a t5 still
  // listed would make the chain a duplicate and suppress both records.
  EXPECT_EQ(scanSectionOf(kPrologueToBody + "INLINE_CHAINS 1\nchainBegin();\ntransitionEnd();\n",
                          result),
            kPrologueToBodyOutput + kUnknownCapsule + chainRecord("t5", "17") + chainEnd("17") +
                std::string(TreeEnd));
  // One transition, not two: the count starts again with the section, as the list does.
  EXPECT_EQ(contextSummary(), "transitions=1 transitionList=['t5']");
  // A duplicate prints no notice, so the second one confirms that the chain was taken as new.
  EXPECT_EQ(messages.text(), announced("t5") + announced("t5"));
}
