// Filling record templates and reading decimal numbers, both on raw bytes.
#include "rewriter/fdc_records.h"

#include <algorithm>
#include <charconv>
#include <limits>

void formatRecord(std::string& dest, std::string_view tmpl,
                  std::initializer_list<RecordArg> args) {
  // The literal text between placeholders is appended in runs, not byte by byte: records
  // are written for every element, and this is on the path of each one.
  auto arg = args.begin();
  size_t runStart = 0;
  for (size_t i = tmpl.find('%'); i != std::string_view::npos; i = tmpl.find('%', i + 1)) {
    if (i + 1 >= tmpl.size() || (tmpl[i + 1] != 's' && tmpl[i + 1] != 'd') || arg == args.end())
      continue;
    dest.append(tmpl.substr(runStart, i - runStart));
    if (arg->isNumber) {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, arg->number).ptr;
      dest.append(digits, static_cast<size_t>(end - digits));
    } else {
      dest.append(arg->text);
    }
    ++arg;
    runStart = ++i + 1;
  }
  dest.append(tmpl.substr(runStart));
}

void writeRecord(OutputStream& out, std::string_view tmpl,
                 std::initializer_list<RecordArg> args) {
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
  if (i == digitsStart) return std::nullopt;
  number.digits = text.substr(digitsStart, i - digitsStart);
  number.end = i;
  return number;
}

int32_t clampedValue(const DecimalText& number) {
  const int64_t limit = number.negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                        : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t magnitude = 0;
  for (char digit : number.digits)
    if (magnitude < limit) magnitude = std::min<int64_t>(limit, magnitude * 10 + (digit - '0'));
  return static_cast<int32_t>(number.negative ? -magnitude : magnitude);
}

std::string exactValue(const DecimalText& number) {
  const size_t firstNonZero = number.digits.find_first_not_of('0');
  if (firstNonZero == std::string_view::npos) return "0";
  std::string value = number.negative ? "-" : "";
  value += number.digits.substr(firstNonZero);
  return value;
}

int32_t decimalValue(std::string_view text) {
  const std::optional<DecimalText> number = scanDecimal(text);
  return number ? clampedValue(*number) : 0;
}

std::optional<std::string> fdNumber(std::string_view line) {
  if (!startsWith(line, FdNumberStart)) return std::nullopt;
  const std::optional<DecimalText> number = scanDecimal(line.substr(FdNumberStart.size()));
  if (!number) return std::nullopt;
  return exactValue(*number);
}
