// The carried fields: which a file reads before it sets them, and what it hands to the next.
#include "rewriter/carried_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/support/scan_harness.h"

namespace {

const std::string kTransition = "//{{{ZMT transition 't1'\n";
const std::string kBranch = "@BRANCH MARK=TB ID=42 SUM=3@{\n";
const std::string kClassifier = "//{{{ZMT classifier 'Pkg::Door' state 'S1'\n";

// Converts to any member's type: a record takes as many of these in braces as it has members.
struct AnyMember {
  template <typename T>
  operator T() const;
};
template <typename T, typename... A>
constexpr auto takesBraces(int) -> decltype(T{A{}...}, true) {
  return true;
}
template <typename T, typename... A>
constexpr bool takesBraces(...) {
  return false;
}
template <typename T, typename... A>
constexpr size_t memberCount() {
  if constexpr (takesBraces<T, A..., AnyMember>(0))
    return memberCount<T, A..., AnyMember>();
  else
    return sizeof...(A);
}

// No member of the record is left out of the list its walks are made from.
static_assert(memberCount<CarriedState>() == kCarriedFieldCount);

// A read of an owned element hands out no way to change it unnoted.
using CarriedElement = Carried<std::unique_ptr<ModelElement>>;
static_assert(std::is_const_v<std::remove_pointer_t<
                  decltype(std::declval<const CarriedElement&>().operator->())>>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(*std::declval<CarriedElement&>())>>);

// Each field has a bit of its own in every walk: set, read first, not fresh, and handed on.
TEST(CarriedState, EveryFieldIsWalkedWithABitOfItsOwn) {
  CarriedFields seen = 0;
  CarriedFields bit = 1;
  const auto check = [&](const char* name, auto touch) {
    SCOPED_TRACE(name);
    CarriedState set, read, real, converted;
    touch(set.*touch.field);
    EXPECT_EQ(fieldsSet(set), bit);
    (void)(read.*touch.field).get();
    EXPECT_EQ(fieldsReadFirst(read), bit);
    touch(real.*touch.field);
    EXPECT_EQ(fieldsNotFresh(real), bit);
    touch(converted.*touch.field);
    CarriedState next;
    passOn(next, converted);
    EXPECT_EQ(fieldsNotFresh(next), bit);
    startFresh(real);
    EXPECT_EQ(fieldsNotFresh(real) | fieldsSet(real), 0u);
    EXPECT_EQ(seen & bit, 0u);
    seen |= bit;
    bit <<= 1;
  };
  // A value of each type that is not the fresh one.
  struct Touch {
    void operator()(Carried<std::string>& f) const { f = "x"; }
    void operator()(Carried<KeptLine>& f) const { f = "x\n"; }
    void operator()(Carried<int32_t>& f) const { f = 1; }
    void operator()(Carried<bool>& f) const { f = true; }
    void operator()(Carried<std::unique_ptr<ModelElement>>& f) const {
      f = std::make_unique<ModelElement>();
    }
    void operator()(Carried<std::optional<std::string>>& f) const { f = std::string(); }
  };
#define CHECK_CARRIED(Type, name)                                  \
  {                                                                \
    struct : Touch {                                               \
      Carried<Type> CarriedState::*field = &CarriedState::name;    \
    } touch;                                                       \
    check(#name, touch);                                           \
  }
  TARVEXCOV_CARRIED_FIELDS(CHECK_CARRIED)
#undef CHECK_CARRIED
  EXPECT_EQ(seen, (CarriedFields{1} << kCarriedFieldCount) - 1);
}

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
