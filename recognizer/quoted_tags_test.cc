// Quoted tags: the one pass over a line's apostrophes finds each tag where a search for it
// alone does, at every width of the byte searches.
#include "recognizer/quoted_tags.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/vector_widths.h"

namespace {

void expectSamePlaces(const std::string& line) {
  const QuotedTagPlaces scanned = scanQuotedTags(line);
  const QuotedTagPlaces searched = searchQuotedTags(line);
  for (int t = 0; t < kQuotedTagCount; ++t) {
    SCOPED_TRACE(std::string(kQuotedTagTexts[t]) + " in \"" + line + "\"");
    EXPECT_EQ(scanned.at[t], line.find(kQuotedTagTexts[t]));
    EXPECT_EQ(searched.at[t], line.find(kQuotedTagTexts[t]));
  }
}

TEST(QuotedTags, OnePassFindsWhatEachSearchFinds) {
  const std::string cases[] = {
      "",
      "'",
      " '",
      "e '",
      " state '",  // a tag at the very start
      "  //{{{ZMT state 'S1'\n",
      "  //{{{ZMT transition 'a' choicePoint 'b' transition 'c'\n",
      "//{{{ZMT choicePoint 'c' guard 'g'\n",
      // One apostrophe ends several tags, a name holds a tag, a tag is cut short.
      "{{{ZMT transition ' exit ' enter ' enter 'x' operation\n",
      "x state'' state ' ' '' '\n",
      "// classifier 'Logical View::A' {{{ZMT classifier 'B'\n",
      " operation 'op' enter 'e' operation '",
      "x' enter '' exit ' state",
      std::string(" state '\0 exit '", 16),
      std::string(70, ' ') + "{{{ZMT exit 'long line' state 'S'" + std::string(40, 'x'),
  };
  forEachVectorWidth([&] {
    for (const std::string& line : cases) expectSamePlaces(line);
  });
}

// Lines made of tag pieces and bytes around them, so that tags overlap, repeat, come cut
// or with one byte changed, and stand at every offset of a vector block.
TEST(QuotedTags, GeneratedLines) {
  const std::string pieces[] = {" '", "'", "e", " ", "{{{ZMT", " state '", " exit '",
                                " enter '", " operation '", " guard '", " transition '",
                                " choicePoint '", " classifier '", "tion '", "xxxxxxxxxxx"};
  std::mt19937 random(7);
  forEachVectorWidth([&] {
    for (int i = 0; i < 2000; ++i) {
      std::string line;
      const int count = static_cast<int>(random() % 12);
      for (int p = 0; p < count; ++p) {
        std::string piece = pieces[random() % std::size(pieces)];
        if (random() % 3 == 0) piece[random() % piece.size()] = 'x';
        line += piece;
      }
      expectSamePlaces(line);
    }
  });
}

}  // namespace
