// The decimal reading of numbers in lines: branch ids, the numbers of the version argument
// and the FD number. There is one reader; each use only interprets what it found.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "vectors/compiler.h"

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

// The digits at the start of eight bytes read as one little-endian word (its first byte
// lowest), when there are one to seven: how many, and their value.
struct DigitsInWord {
  unsigned count;
  uint32_t value;
};
inline std::optional<DigitsInWord> leadingDigits(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  // A byte's high bit set when it is below '0' (taken from it, it borrows), above '9' (0x46
  // added, it reaches 0x80) or not ASCII. A borrow or carry only goes towards later bytes,
  // so those up to the first other one are told right.
  const uint64_t others = ((word - '0' * kOnes) | (word + 0x46 * kOnes) | word) & kHighBits;
  if (others == 0) return std::nullopt;  // eight digits or more
  const unsigned count = lowestBit(others) / 8;
  if (count == 0) return std::nullopt;
  // The digits moved to the top, with zeros before them, then joined two, four and eight at a
  // time: each step multiplies the higher place by its power of ten and adds the lower.
  uint64_t v = ((word - '0' * kOnes) << (64 - 8 * count)) & (0x0f * kOnes);
  v = (v * (10 * 256 + 1)) >> 8 & 0x00ff00ff00ff00ffu;
  v = (v * (100 * 65536 + 1)) >> 16 & 0x0000ffff0000ffffu;
  v = (v * (10000 * (uint64_t{1} << 32) + 1)) >> 32;
  return DigitsInWord{count, static_cast<uint32_t>(v)};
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
