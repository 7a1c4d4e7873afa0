// Filling record templates and reading decimal numbers, both on raw bytes.
#include "rewriter/fdc_records.h"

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

bool readDecimal(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude < limit) magnitude = std::min<int64_t>(limit, magnitude * 10 + (text[i] - '0'));
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

int32_t decimalValue(std::string_view text) {
  int32_t value = 0;
  return readDecimal(text, value) ? value : 0;
}
