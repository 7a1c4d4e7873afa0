// Filling record templates and reading decimal numbers, both on raw bytes.
#include "rewriter/fdc_records.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Appends filled templates to strings or streams, and turns the digits at the start of a text into
// a clamped 32-bit value or an exact text. scanDecimal only locates sign and digits; clampedValue
// and exactValue interpret them, and decimalValue and fdNumber chain these steps. formatRecord
// grows the string to the upper bound, fills it in place and trims it to the length written, so no
// argument may view that same string.
void formatRecord(std::string& dest, const RecordTemplate& tmpl,
                  std::initializer_list<RecordArg> args) {
  const size_t start = dest.size();
  dest.resize(start + recordBound(tmpl, args));
  dest.resize(start + fillRecord(&dest[start], tmpl, args));
}

void writeRecordThrough(OutputStream& out, const RecordTemplate& tmpl,
                        std::initializer_list<RecordArg> args) {
  // Kept between calls so that its memory is reused; it must be cleared first because formatRecord
  // appends.
  static std::string record;
  record.clear();
  formatRecord(record, tmpl, args);
  writeBytes(out, record);
}

std::optional<DecimalText> scanDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  DecimalText number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  const size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // A sign without a digit right after it, as in "- 5", is no number.
  if (i == digitsStart) return std::nullopt;
  number.digits = text.substr(digitsStart, i - digitsStart);
  number.end = i;
  return number;
}

int32_t clampedValue(const DecimalText& number) {
  // Negated in 64 bits, as 2147483648 does not fit in int32_t.
  const int64_t limit = number.negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                        : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t magnitude = 0;
  for (char digit : number.digits) {
    magnitude = magnitude * 10 + (digit - '0');
    // Stopping at the limit keeps long digit runs from overflowing: "-2147483649" ends as
    // -2147483648.
    if (magnitude >= limit) {
      magnitude = limit;
      break;
    }
  }
  return static_cast<int32_t>(number.negative ? -magnitude : magnitude);
}

std::string exactValue(const DecimalText& number) {
  const size_t firstNonZero = number.digits.find_first_not_of('0');
  // Returns before the sign is added, so "-000" gives "0".
  if (firstNonZero == std::string_view::npos) return "0";
  std::string value = number.negative ? "-" : "";
  value += number.digits.substr(firstNonZero);
  return value;
}

int32_t decimalValue(std::string_view text) {
  // A branch id is nearly always plain digits; those are read as they stand.
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude >= kLimit) return static_cast<int32_t>(kLimit);
    }
    return static_cast<int32_t>(magnitude);
  }
  const std::optional<DecimalText> number = scanDecimal(text);
  return number ? clampedValue(*number) : 0;
}

std::optional<std::string> fdNumber(std::string_view line) {
  if (!startsWith(line, FdNumberStart)) return std::nullopt;
  const std::optional<DecimalText> number = scanDecimal(line.substr(FdNumberStart.size()));
  if (!number) return std::nullopt;
  // Not clamped, so large numbers stay distinct, while "FD 042" and "FD 42" both give "42".
  return exactValue(*number);
}
