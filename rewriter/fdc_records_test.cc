// Record templates and decimal reading.
#include "rewriter/fdc_records.h"

#include <gtest/gtest.h>

TEST(FdcRecords, DecimalReading) {
  struct Case { const char* text; bool digits; int32_t value; };
  const Case cases[] = {
      {"42 SUM", true, 42},        {"  -7x", true, -7},         {"+5", true, 5},
      {"\t12", true, 12},          {"abc", false, 0},           {"", false, 0},
      {"- 3", false, 0},           {"70000", true, 70000},      {"2147483647", true, 2147483647},
      {"2147483648", true, 2147483647}, {"-2147483649", true, -2147483647 - 1},
      {"99999999999999999999", true, 2147483647}, {"12abc", true, 12},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(readDecimal(c.text, value), c.digits) << c.text;
    if (c.digits) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(decimalValue(c.text), c.digits ? c.value : 0) << c.text;
  }
}

TEST(FdcRecords, TemplatesInsertTextsAsBytes) {
  std::string out;
  formatRecord(out, StateRecord, {std::string_view("S%d1"), int32_t{70000}, std::string_view("S%d1")});
  EXPECT_EQ(out,
            "\n@NODE TYPE=STATE NAME=\"S%d1\"@State @BRANCH MARK=TB ID=70000 SUM=0@'S%d1'"
            "@/BRANCH@@/NODE@\n");
  out.clear();
  formatRecord(out, CapsuleRecord, {std::string_view("")});
  EXPECT_EQ(out, "NODE TYPE=CAPSULE NAME=\"\"@\n\n");
  out.clear();
  const std::string withNul("a\0b", 3);
  formatRecord(out, GuardLabel, {withNul});
  EXPECT_EQ(out, std::string("@Guard on 'a\0b'\n", 16));
}
