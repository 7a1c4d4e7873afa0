// The decimal reading of numbers in lines: branch ids, the numbers of the version argument
// and the FD number. There is one reader; each use only interprets what it found.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// A number in a line as the decimal conversion reads it: white space skipped, an optional
// sign, then the digits up to the first other character.
struct DecimalText {
  bool negative = false;
  std::string_view digits;  // one digit at least
  size_t end = 0;           // the offset just past the last digit
  int32_t clamped = 0;      // its value, clamped to the signed 32-bit range
};

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of `text`; absent when no digit follows the white space and sign.
// Its value is taken in the same pass over the digits. A number is nearly always plain
// digits at the very start (a branch id): that needs no test of white space or sign.
inline std::optional<DecimalText> scanDecimal(std::string_view text) {
  size_t i = 0;
  DecimalText number;
  if (text.empty() || !isDecimalDigit(text[0])) {
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  }
  const size_t digitsStart = i;
  // No value of nine digits reaches the limit: those are taken without a test.
  constexpr size_t kSafeDigits = 9;
  const size_t safeEnd = text.size() - i < kSafeDigits ? text.size() : i + kSafeDigits;
  int64_t magnitude = 0;
  for (; i < safeEnd && isDecimalDigit(text[i]); ++i) magnitude = magnitude * 10 + (text[i] - '0');
  if (i == digitsStart) return std::nullopt;
  if (i < text.size() && isDecimalDigit(text[i])) {
    const int64_t limit = number.negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                          : int64_t{std::numeric_limits<int32_t>::max()};
    for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude > limit) magnitude = limit;
    }
  }
  number.digits = text.substr(digitsStart, i - digitsStart);
  number.end = i;
  number.clamped = static_cast<int32_t>(number.negative ? -magnitude : magnitude);
  return number;
}

// Its value, clamped to the signed 32-bit range.
inline int32_t clampedValue(const DecimalText& number) { return number.clamped; }

// Its whole value as text, however long: the digits without leading zeros, with "-" before a
// negative value; zero is "0" whatever its sign. Two numbers are equal when these are.
std::string exactValue(const DecimalText& number);

// The clamped value of the number at the start of `text`, 0 when there are no digits.
inline int32_t decimalValue(std::string_view text) {
  const std::optional<DecimalText> number = scanDecimal(text);
  return number ? number->clamped : 0;
}

// The FD number of a line that starts "FD ", by its whole value; absent for another line
// or when no number follows.
std::optional<std::string> fdNumber(std::string_view line);
