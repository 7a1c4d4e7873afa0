// Runs of lines: the run handlers of the body, the branch binder and the action copiers
// take lines with trigger bytes among their code lines through the line handlers, and must
// leave the bytes, the state and the held line that the line handlers alone leave.
#include "recognizer/code_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognizer/handler_table.h"
#include "rewriter/run_options.h"
#include "rewriter/scan_context.h"
#include "tests/support/scan_harness.h"
#include "tests/support/vector_widths.h"

namespace {

// What a section scan left, in one text for the comparison.
std::string scanOf(ScanMode mode, const std::string& body) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Preamble);
  scanContext.handlers = scanHandlers(mode);
  SectionResult result;
  CapturedMessages messages;
  std::string left = scanSectionOf(kPrologueToBody + body, result);
  left += "\n--- result " + std::to_string(static_cast<int>(result)) + " state " +
          std::to_string(static_cast<int>(scanContext.state)) + " held '" +
          std::string(scanContext.heldLine->view) + "' last '" + scanContext.lineBuffer +
          "' " + contextSummary() + "\n" + messages.text();
  return left;
}

}  // namespace

TEST(CodeRuns, SameAsLineByLine) {
  const std::string longCode(12000, 'c');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a transition: a node line before its branch line, user-code and inner branch lines",
       "a();\n//{{{ZMT transition 't1'\n@NODE TYPE=BLOCK@Block\nb();\n"
       "@BRANCH MARK=TB ID=4 SUM=1@{\n//{{{USR\nx();\n@BRANCH MARK=TB ID=5 SUM=2@{\n"
       "//}}}USR\n}@/BRANCH@\n}@/BRANCH@@/NODE@\nc();\n//{{{ZMT guard 'g'\n"
       "@BRANCH MARK=TB ID=6 SUM=1@{@{@COMMENT@/*QUB_JUMP_NAME*=J;x*/\nd();\n"},
      {"an operation: its node word, a model marker to blank, user code",
       "//{{{ZMT operation 'op'\n@NODE TYPE=BLOCK NAME=\"op\"@Block\n"
       "@BRANCH MARK=TB ID=6 SUM=1@{\ny = 1; //{{{ZMT x\n//{{{USR\nz();\n//}}}USR\n"
       "if (a > countLimit_)\n}@/BRANCH@@/NODE@\ne();\n"},
      {"a state with entry and exit actions, then an unnamed transition",
       "//{{{ZMT state 'S1'\nf();\n@BRANCH MARK=TB ID=7 SUM=0@{\n//{{{ZMT enter 'S1'\n"
       "@BRANCH MARK=TB ID=8 SUM=0@{\ng();\n//{{{USR\n//}}}USR }@/BRANCH@@/NODE@\n"
       "//{{{ZMT exit 'S1'\n@BRANCH MARK=TB ID=9 SUM=0@{\nh(); _COVMODEL\n"
       "//{{{ZMT transition ''\n@BRANCH MARK=TB ID=10 SUM=0@{\ni();\n}@/BRANCH@@/NODE@\nj();\n"},
      {"inline chains among code lines with their key byte",
       "if (a > cLimit_)\nINLINE_CHAINS 1\nchainBegin();\ntransitionEnd();\n}@/BRANCH@@/NODE@\n"
       "k();\n"},
      {"a section header among code lines ends the section",
       "//{{{ZMT transition 't2'\n@BRANCH MARK=TB ID=11 SUM=0@{\n}@/BRANCH@@/NODE@\nl();\n"
       "VE 2\nm();\n"},
      {"lines longer than a piece, with trigger bytes, in each state",
       "//{{{ZMT enter 'S2'\n" + longCode + "{{{USR\n@BRANCH MARK=TB ID=12 SUM=0@{\n" +
           longCode + "//{{{USR\n" + longCode + "}@/BRANCH@@/NODE@\n//{{{ZMT transition 't3'\n" +
           longCode + "@BRANCH MARK=TB ID=13 SUM=0@{\n" + longCode +
           "}@/BRANCH@@/NODE@\nn();\n"},
      {"the last line without a line feed", "//{{{ZMT exit 'S3'\n@BRANCH MARK=TB ID=14 "
                                            "SUM=0@{\no();\n//{{{USR"},
  };
  const size_t buffer = runOptions.readBufferSize;
  forEachVectorWidth([&] {
    for (const size_t size : {buffer, size_t{37}}) {
      changeRunOptions().readBufferSize = size;
      for (const auto& [what, body] : cases) {
        SCOPED_TRACE(std::string(what) + ", read buffer " + std::to_string(size));
        EXPECT_EQ(scanOf(ScanMode::Fast, body), scanOf(ScanMode::Plain, body));
      }
    }
  });
  changeRunOptions().readBufferSize = buffer;
}
