// Record templates and decimal reading.
#include "rewriter/fdc_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"

// Each text goes through scanDecimal first, and the clamped value, the exact text and the end
// offset are then checked on that one result. The end counts from the start of the text, with
// white space and sign included: "  -7x" has two blanks, a sign and one digit, so it ends at 4.
TEST(FdcRecords, DecimalReading) {
  // exact: the whole value as FD numbers are compared; "" when there are no digits.
  struct Case { std::string text; int32_t clamped; std::string exact; size_t end; };
  const Case cases[] = {
      {"42 SUM", 42, "42", 2},      {"  -7x", -7, "-7", 4},      {"+5", 5, "5", 2},
      {"\t12", 12, "12", 3},        {"abc", 0, "", 0},           {"", 0, "", 0},
      {"- 3", 0, "", 0},            {"70000", 70000, "70000", 5}, {"12abc", 12, "12", 2},
      {"2147483647", 2147483647, "2147483647", 10},
      {"2147483648", 2147483647, "2147483648", 10},
      {"9999999999", 2147483647, "9999999999", 10},
      {"-2147483649", -2147483647 - 1, "-2147483649", 11},
      {"99999999999999999999", 2147483647, "99999999999999999999", 20},
      {"007", 7, "7", 3},           {"-0", 0, "0", 2},           {"+000", 0, "0", 4},
      {"-007 x", -7, "-7", 4},      {" \v\f\r\n+0012", 12, "12", 10},
      {"0" + std::string(30, '0') + "1", 1, "1", 32},
      // Nine digits are taken at once; the tenth and later ones are clamped as they come.
      {"999999999 ", 999999999, "999999999", 9},
      {"-2147483648", -2147483647 - 1, "-2147483648", 11},
      {"0000000002147483648", 2147483647, "2147483648", 19},
  };
  for (const Case& c : cases) {
    const std::optional<DecimalText> number = scanDecimal(c.text);
    // A number that was found has at least one digit, and even "+000" reads as "0", so an empty
    // exact text can stand for "absent" in the table.
    ASSERT_EQ(number.has_value(), !c.exact.empty()) << c.text;
    // Checked before the skip below, because decimalValue must also answer 0 for texts such as "-
    // 3", where a blank parts the sign from the digit.
    EXPECT_EQ(decimalValue(c.text), c.clamped) << c.text;
    if (!number) continue;
    EXPECT_EQ(clampedValue(*number), c.clamped) << c.text;
    EXPECT_EQ(exactValue(*number), c.exact) << c.text;
    EXPECT_EQ(number->end, c.end) << c.text;
  }
}

// 2147483648 and 9999999999 both clamp to 2147483647, so comparing clamped values would take two
// different FD numbers for the same one; the text form keeps them apart.
TEST(FdcRecords, FdNumbersKeepTheirWholeValue) {
  struct Case { const char* line; std::optional<std::string> number; };
  const Case cases[] = {
      {"FD 7\n", "7"},       {"FD 007\n", "7"},      {"FD -0\n", "0"},
      {"FD +7\n", "7"},      {"FD   \t7 x\n", "7"}, {"FD 2147483648\n", "2147483648"},
      {"FD 9999999999\n", "9999999999"},             {"FD -12\n", "-12"},
      {"FD x\n", std::nullopt},                      {"FD\n", std::nullopt},
      {"FD7\n", std::nullopt},                       {" FD 7\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fdNumber(c.line), c.number) << c.line;
}

TEST(FdcRecords, TemplatesInsertTextsAsBytes) {
  std::string out;
  // The name holds "%d" itself: were inserted text scanned again, 70000 would land inside the
  // name. The views are spelled out because a bare literal does not convert to RecordArg in one
  // step.
  formatRecord(out, StateRecord, {std::string_view("S%d1"), int32_t{70000}, std::string_view("S%d1")});
  EXPECT_EQ(out,
            "\n@NODE TYPE=STATE NAME=\"S%d1\"@State @BRANCH MARK=TB ID=70000 SUM=0@'S%d1'"
            "@/BRANCH@@/NODE@\n");
  // formatRecord appends, so the string is emptied before the next record.
  out.clear();
  formatRecord(out, CapsuleRecord, {std::string_view("")});
  EXPECT_EQ(out, "NODE TYPE=CAPSULE NAME=\"\"@\n\n");
  out.clear();
  // The length is given because construction from a plain literal would stop at the NUL and keep
  // only "a".
  const std::string withNul("a\0b", 3);
  formatRecord(out, GuardLabel, {withNul});
  // 16 bytes: 11 up to the opening apostrophe, 3 of the name, then the closing apostrophe and the
  // line end.
  EXPECT_EQ(out, std::string("@Guard on 'a\0b'\n", 16));
}

// A record written from a template named where it is written holds the bytes that the
// general filling gives, whether it fits the stream's buffer or goes around it.
template <const RecordTemplate& T, class... Args>
void expectSameRecord(const Args&... args) {
  std::string expected;
  formatRecord(expected, T, {RecordArg(args)...});
  // The shortest fixed text among the templates used, GuardLabel's, is 13 bytes, so no record fits
  // into 8, while 4096 has room for the longest one here.
  for (size_t capacity : {size_t{4096}, size_t{8}}) {
    OutputStream out;
    out.file = std::tmpfile();
    ASSERT_NE(out.file, nullptr);
    std::vector<char> buffer(capacity);
    useOwnBuffer(out, buffer.data(), buffer.size());
    // The brackets put the record behind a byte already written and another byte after it, so a
    // wrong start, length or order shows up in the comparison.
    writeBytes(out, "<");
    writeRecord<T>(out, args...);
    writeBytes(out, ">");
    // Bytes may still sit in the buffer, so the flush has to come before the file is read back.
    ASSERT_TRUE(flushOutput(out));
    EXPECT_EQ(contentsOf(out.file), "<" + expected + ">") << T.text << ", buffer " << capacity;
    std::fclose(out.file);
  }
}

TEST(FdcRecords, NamedTemplatesWriteWhatTheGeneralFillingWrites) {
  const std::string name = "S%d1";
  const std::string_view withNul("a\0b%s", 5);
  const std::string empty;
  const std::string longName(300, 'n');
  // Every count of digits, at its ends, of either sign.
  std::vector<int32_t> ids = {0, 7, -1, 2147483647, -2147483647 - 1};
  // Power 10 gives 9, 10, -9 and -10. The counter is 64-bit because its last step reaches
  // 10000000000, beyond the 32-bit range, before the loop ends.
  for (int64_t power = 10; power <= 1000000000; power *= 10)
    for (const int64_t id : {power - 1, power, -power + 1, -power}) ids.push_back(static_cast<int32_t>(id));
  for (int32_t id : ids) {
    expectSameRecord<StateRecord>(name, id, withNul);
    expectSameRecord<TransitionRecordHead>(longName, id, empty);
    expectSameRecord<ChoicePointRecordHead>(empty, id, name);
    expectSameRecord<JumpRecord>(id, withNul, name);
    expectSameRecord<ChainTransitionRecord>(name, id, name, longName, withNul);
  }
  expectSameRecord<CapsuleRecord>(empty);
  expectSameRecord<ExitActionRecord>(name, longName, withNul, empty);
  expectSameRecord<EntryActionRecord>(name, name, name, name);
  expectSameRecord<OperationRecord>(withNul, name, empty, longName);
  expectSameRecord<GuardRecordHead>(withNul);
  expectSameRecord<LinkClause>(longName, name);
  expectSameRecord<GuardLabel>(empty);
  // The ID placeholder of this template is %s, so it takes a text where the other records with an
  // ID take a number.
  expectSameRecord<ChainEndRecord>(name);
}
