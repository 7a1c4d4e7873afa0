// The choice of the way a section is placed, for every combination of the facts it reads.
#include "rewriter/placing_way.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: each fact '1', '0' or '*' (either), in the order found, failed,
// temporary is output text, working file open, last section, STATE records all inline,
// spilled, let go.
struct Row {
  const char* facts;
  PlacingWay way;
};

constexpr Row kTable[] = {
    {"0*******", PlacingWay::Discard},
    {"11******", PlacingWay::Discard},
    {"101011*0", PlacingWay::MoveTemporary},
    {"10101000", PlacingWay::WriteTemporaryFromMemory},
    {"10101010", PlacingWay::AppendToWorkingFile},
    {"100****0", PlacingWay::AppendToWorkingFile},
    {"1011***0", PlacingWay::AppendToWorkingFile},
    {"10100**0", PlacingWay::AppendToWorkingFile},
    {"10101**1", PlacingWay::ReadAgainIntoTemporary},
    {"100****1", PlacingWay::ReadAgainIntoWorkingFile},
    {"1011***1", PlacingWay::ReadAgainIntoWorkingFile},
    {"10100**1", PlacingWay::ReadAgainIntoWorkingFile},
};

bool matches(const std::string& pattern, unsigned bits) {
  for (int i = 0; i < 8; ++i) {
    const bool fact = (bits >> (7 - i)) & 1;
    if (pattern[i] != '*' && (pattern[i] == '1') != fact) return false;
  }
  return true;
}

PlacingFacts factsOf(unsigned bits) {
  auto bit = [bits](int i) { return ((bits >> (7 - i)) & 1) != 0; };
  PlacingFacts facts;
  facts.foundElements = bit(0);
  facts.failed = bit(1);
  facts.temporaryIsOutputText = bit(2);
  facts.workingFileOpen = bit(3);
  facts.lastSection = bit(4);
  facts.statesAllInline = bit(5);
  facts.spilled = bit(6);
  facts.letGo = bit(7);
  return facts;
}

}  // namespace

// Every one of the 256 combinations is in exactly one row, and the choice is that row's.
TEST(PlacingWay, EveryCombinationOfFactsHasItsWay) {
  for (unsigned bits = 0; bits < 256; ++bits) {
    int rows = 0;
    for (const Row& row : kTable) {
      if (!matches(row.facts, bits)) continue;
      ++rows;
      EXPECT_EQ(choosePlacingWay(factsOf(bits)), row.way) << "facts " << row.facts;
    }
    EXPECT_EQ(rows, 1) << "combination " << bits << " is in " << rows << " rows";
  }
}
