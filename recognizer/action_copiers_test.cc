// Action body copiers: the code of an entry action, exit action or operation copied under
// its METHOD record up to the node end, without user-code lines.
#include "recognizer/action_copiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewriter/scan_context.h"
#include "tests/support/scan_harness.h"

using namespace std::string_literals;

namespace {

// Runs a table of line sequences through the copy states and compares the text written, the state
// reached and the held line. Each case starts its own scan in the copy state it names, as if the
// METHOD record had just been written. A node end brings the scan back to the body with an empty
// held line, while the cases without one stay in their copy state.
struct CopyCase {
  const char* what;
  ScanState copy;  // EntryCopy, ExitCopy or OperationCopy
  std::vector<std::string> lines;
  std::string output;
  ScanState state;
  std::string held;  // the held line starts as "h\n"
};

}  // namespace

TEST(ActionCopiers, Bodies) {
  const ScanState kEntry = ScanState::EntryCopy;
  const ScanState kExit = ScanState::ExitCopy;
  const ScanState kOperation = ScanState::OperationCopy;
  // The operation cases also pin that blanking keeps the line's length: the six characters of
  // {{{ZMT become six spaces, so "a{{{ZMT b" turns into "a", seven spaces and "b", the seventh
  // being the space that was already there.
  const std::vector<CopyCase> cases = {
      {"user-code lines are left out; an empty line follows the node end", kEntry,
       {"a();\n", "//{{{USR\n", "b();\n", "//}}}USR\n", "}@/BRANCH@@/NODE@\n"},
       "a();\nb();\n}@/BRANCH@@/NODE@\n\n", ScanState::Body, ""},
      {"a user-code line that ends the node still gives the empty line", kExit,
       {"a();\n", "//}}}USR }@/BRANCH@@/NODE@\n"}, "a();\n\n", ScanState::Body, ""},
      {"_COVMODEL ends the node without an empty line", kOperation, {"x _COVMODEL\n"},
       "x _COVMODEL\n", ScanState::Body, ""},
      {"a line holding both ends is followed by the empty line", kEntry,
       {"_COVMODEL }@/BRANCH@@/NODE@\n"}, "_COVMODEL }@/BRANCH@@/NODE@\n\n", ScanState::Body, ""},
      {"a header line is copied like any other line", kExit, {"VE 2\n", "a\0b\n"s},
       "VE 2\n" + "a\0b\n"s, kExit, "h\n"},
      {"entry code keeps its model markers", kEntry,
       {"x //{{{ZMT y\n", "//}}}ZMT\n"}, "x //{{{ZMT y\n//}}}ZMT\n", kEntry, "h\n"},
      {"exit code keeps its model markers", kExit, {"x //{{{ZMT y\n"}, "x //{{{ZMT y\n", kExit,
       "h\n"},
      {"operation code has its model marker blanked in place", kOperation,
       {"x = 1; //{{{ZMT operation 'f'\n"}, "x = 1; //       operation 'f'\n", kOperation, "h\n"},
      {"only the first of two opening markers is blanked", kOperation, {"a{{{ZMT b{{{ZMT c\n"},
       "a       b{{{ZMT c\n", kOperation, "h\n"},
      {"an opening marker is blanked before an earlier closing one", kOperation,
       {"}}}ZMT x {{{ZMT\n"}, "}}}ZMT x       \n", kOperation, "h\n"},
      {"a closing marker is blanked when there is no opening one", kOperation, {"//}}}ZMT\n"},
       "//      \n", kOperation, "h\n"},
      {"the end line of operation code is blanked too", kOperation,
       {"{{{ZMT}@/BRANCH@@/NODE@\n"}, "      }@/BRANCH@@/NODE@\n\n", ScanState::Body, ""},
      {"a user-code line in operation code is left out", kOperation,
       {"//{{{USR {{{ZMT\n", "b();\n"}, "b();\n", kOperation, "h\n"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    startScan(MarkerDialect::ElementMarkers, c.copy, "Cap");
    // Seeded with text so that two outcomes can be told apart: a body still being copied leaves
    // "h\n" as it was, and the node end empties it. With an empty seed both would look the same.
    scanContext.heldLine = "h\n";
    EXPECT_EQ(feedLines(c.lines), c.output);
    EXPECT_EQ(scanContext.state, c.state);
    EXPECT_EQ(scanContext.heldLine->view, c.held);
  }
}
