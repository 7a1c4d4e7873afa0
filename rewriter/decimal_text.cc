// The whole value of a decimal number, and the FD number of a line.
#include "rewriter/decimal_text.h"

#include "rewriter/line_shapes.h"

std::string exactValue(const DecimalText& number) {
  const size_t firstNonZero = number.digits.find_first_not_of('0');
  if (firstNonZero == std::string_view::npos) return "0";
  std::string value = number.negative ? "-" : "";
  value += number.digits.substr(firstNonZero);
  return value;
}

std::optional<std::string> fdNumber(std::string_view line) {
  if (!startsWith(line, FdNumberStart)) return std::nullopt;
  const std::optional<DecimalText> number = scanDecimal(line.substr(FdNumberStart.size()));
  if (!number) return std::nullopt;
  return exactValue(*number);
}
