// The progress line's text: counts, a name that cannot move the terminal's cursor, and a name
// cut to the terminal's width without splitting a character.
#include "output/progress_line.h"

#include <gtest/gtest.h>

TEST(ProgressLine, TextFitsTheTerminalAndHoldsNoControlBytes) {
  struct Case {
    size_t done;
    const char* name;
    int columns;
    const char* text;
  };
  const Case cases[] = {
      {0, "Door.fdc", 0, "[0/12] Door.fdc"},
      {11, "Door.fdc", 80, "[11/12] Door.fdc"},
      // An escape sequence or a line feed in a name is shown, never obeyed.
      {3, "a\x1b[2Jb\n.fdc", 0, "[3/12] a?[2Jb?.fdc"},
      // Cut to leave one column free; never inside a UTF-8 sequence.
      {1, "Door.fdc", 12, "[1/12] Door"},
      {1, "\xc3\xa9\xc3\xa9\xc3\xa9.fdc", 12, "[1/12] \xc3\xa9\xc3\xa9"},
      {1, "Door.fdc", 5, "[1/12] "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(progressText(c.done, 12, c.name, c.columns), c.text) << c.text;
}
