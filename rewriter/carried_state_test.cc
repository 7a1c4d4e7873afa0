// The carried fields: which a file reads before it sets them, and what it hands to the next.
#include "rewriter/carried_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scan_harness.h"

namespace {

const std::string kTransition = "//{{{ZMT transition 't1'\n";
const std::string kBranch = "@BRANCH MARK=TB ID=42 SUM=3@{\n";
const std::string kClassifier = "//{{{ZMT classifier 'Pkg::Door' state 'S1'\n";

// A file converted from the fresh record holds after a real one that differs in one field
// only when the file did not read that field before setting it.
TEST(CarriedState, AFreshStartHoldsUnlessAFieldReadFirstDiffers) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    void (*real)(CarriedState&);
    bool holds;
  } cases[] = {
      {"a link clause without a capsule of its own reads the capsule name", {kTransition, kBranch},
       [](CarriedState& s) { s.capsuleName = "Cap"; }, false},
      {"a capsule named in the file is set before its link clauses read it",
       {kClassifier, kTransition, kBranch}, [](CarriedState& s) { s.capsuleName = "Cap"; }, true},
      {"a branch line binds what an earlier file left pending", {kBranch},
       [](CarriedState& s) { s.pendingStateFlag = true; }, false},
      {"the same branch line after nothing pending", {kBranch},
       [](CarriedState& s) { s.chainName = std::string("c"); }, true},
      {"a line held in the file is what its bound transition writes",
       {"x();\n", kTransition, kBranch}, [](CarriedState& s) { s.heldLine = "old\n"; }, true},
      {"a marker on the file's first line binds the line the earlier file held",
       {kTransition, kBranch}, [](CarriedState& s) { s.heldLine = "old\n"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startScan(MarkerDialect::ElementMarkers, ScanState::Body);
    feedLines(c.lines);
    CarriedState real;
    c.real(real);
    EXPECT_EQ(freshStartHolds(scanContext, real), c.holds);
  }
}

// What the next file starts from: the fields the file set come from it, the others stay
// as the real state had them, and the held line keeps bytes of its own.
TEST(CarriedState, PassOnTakesTheFieldsTheFileSetAndKeepsTheRest) {
  CarriedState real;
  real.capsuleName = "Old";
  real.chainName = std::string("chain");
  real.pendingStateFlag = true;
  forgetAccess(real);
  CarriedState converted;
  converted.capsuleName = "New";
  std::string line = "held line\n";
  converted.heldLine = line;
  converted.pendingStateFlag = false;
  (void)converted.chainBranchId.get();  // read, never set: passes through
  passOn(real, converted);
  line.assign(line.size(), '-');
  EXPECT_EQ(real.capsuleName.untracked(), "New");
  EXPECT_EQ(real.heldLine.untracked().view, "held line\n");
  EXPECT_FALSE(real.pendingStateFlag.untracked());
  EXPECT_EQ(real.chainName.untracked(), std::optional<std::string>("chain"));
  EXPECT_EQ(fieldsReadFirst(real) | fieldsSet(real), 0u);
}

}  // namespace
