// Every record and fixed line the tool writes, and the filling of a record template with its
// texts and numbers, byte for byte.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "vectors/byte_copy.h"
#include "vectors/compiler.h"

// A record template, split once, when the program is built, into its literal runs and its
// placeholders: %s is a text inserted unchanged, %d a number in signed decimal.
struct RecordTemplate {
  static constexpr int kMaxPlaceholders = 8;
  constexpr RecordTemplate(std::string_view t) : text(t) {
    size_t runStart = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i] != '%' || (t[i + 1] != 's' && t[i + 1] != 'd') || count == kMaxPlaceholders)
        continue;
      literals[count] = t.substr(runStart, i - runStart);
      kinds[count++] = t[i + 1];
      runStart = ++i + 1;
    }
    literals[count] = t.substr(runStart);
  }
  std::string_view text;
  std::string_view literals[kMaxPlaceholders + 1] = {};  // before each placeholder, then after
  char kinds[kMaxPlaceholders] = {};                      // 's' or 'd'
  int count = 0;
};

// Output templates and fixed output lines.
inline constexpr std::string_view HeaderLineInsert = " Tarvex ";
inline constexpr std::string_view StatesLevelLine = "   (\"&States\"=0,\n";
inline constexpr std::string_view TransitionsLevelLine = "    \"&Transitions\"=1),\n";
inline constexpr RecordTemplate CapsuleRecord{"NODE TYPE=CAPSULE NAME=\"%s\"@\n\n"};
inline constexpr std::string_view UnknownCapsuleRecord =
    "NODE TYPE=CAPSULE NAME=\"Unknown Capsule\"@\n\n";
inline constexpr RecordTemplate StateRecord{
    "\n@NODE TYPE=STATE NAME=\"%s\"@State @BRANCH MARK=TB ID=%d SUM=0@'%s'@/BRANCH@@/NODE@\n"};
inline constexpr RecordTemplate ExitActionRecord{
    "@NODE TYPE=METHOD NAME=\"Exit of %s\" LINK NAME=\"%s,X%s\"@Exit Action of '%s'\n"};
inline constexpr RecordTemplate EntryActionRecord{
    "@NODE TYPE=METHOD NAME=\"Entry of %s\" LINK NAME=\"%s,T%s\"@Entry Action of '%s'\n"};
inline constexpr RecordTemplate OperationRecord{
    "@NODE TYPE=METHOD NAME=\"%s\" LINK NAME=\"%s,T%s\"@Operation '%s'\n"};
inline constexpr RecordTemplate TransitionRecordHead{
    "@NODE TYPE=TRANSITION NAME=\"%s\"@Transition @BRANCH MARK=TB ID=%d SUM=1@'%s'@/BRANCH"};
inline constexpr RecordTemplate ChoicePointRecordHead{
    "@NODE TYPE=CHOICE_POINT NAME=\"%s\"@ChoicePoint @BRANCH MARK=TB ID=%d SUM=1@'%s'@/BRANCH"};
inline constexpr RecordTemplate GuardRecordHead{"@NODE TYPE=CHOICE_POINT NAME=\"Guard on %s\""};
inline constexpr RecordTemplate LinkClause{" LINK NAME=\"%s,T%s\""};
inline constexpr RecordTemplate GuardLabel{"@Guard on '%s'\n"};
inline constexpr std::string_view RecordHeadEnd = "@\n";
inline constexpr RecordTemplate JumpRecord{
    "@BRANCH MARK=TB ID=%d SUM=1 JUMP NAME=%s@%s@/JUMP /BRANCH /NODE@\n"};
inline constexpr std::string_view NodeEnd = "@/NODE@\n";
inline constexpr RecordTemplate ChainTransitionRecord{
    "@NODE TYPE=TRANSITION NAME=\"%s\"@Transition @BRANCH MARK=TB ID=%d SUM=1@'%s'@/BRANCH"
    " LINK NAME=\"%s,T%s\"@\n"};
inline constexpr RecordTemplate ChainEndRecord{
    "@BRANCH MARK=TB ID=%s SUM=20@{\n@COMMENT@ @/COMMENT@\n}@/BRANCH@@/NODE@\n\n"};
inline constexpr std::string_view TreeEnd = "@/NODE /RIK@\n";

// Written limits that shape the output.
inline constexpr size_t kMaxCapsuleName = 1999;
inline constexpr size_t kMaxPendingName = 999;

// One value for a template placeholder: a text for %s, a number for %d.
struct RecordArg {
  RecordArg(std::string_view t) : text(t) {}
  RecordArg(const std::string& t) : text(t) {}
  RecordArg(int64_t n) : number(n), isNumber(true) {}
  RecordArg(int32_t n) : number(n), isNumber(true) {}
  std::string_view text;
  int64_t number = 0;
  bool isNumber = false;
};

// The most bytes `tmpl` filled with `args` can take.
inline size_t recordBound(const RecordTemplate& tmpl, std::initializer_list<RecordArg> args) {
  size_t bound = tmpl.text.size();
  for (const RecordArg& arg : args) bound += arg.isNumber ? 20 : arg.text.size();
  return bound;
}

// Fills `tmpl` with `args` in order into `dest`, which has room for recordBound bytes;
// returns the length. Texts are inserted byte for byte; a "%" inside them is never read as a
// placeholder. A placeholder without an argument stays as it is written. Inline, so that a
// template known where it is written is filled with its pieces' lengths known too.
TARVEXCOV_ALWAYS_INLINE size_t fillRecord(char* dest, const RecordTemplate& tmpl,
                                          std::initializer_list<RecordArg> args) {
  const auto put = [](char* at, std::string_view bytes) {
    copyBytes(at, bytes.data(), bytes.size());
    return at + bytes.size();
  };
  char* at = dest;
  auto arg = args.begin();
  for (int i = 0; i < tmpl.count; ++i) {
    at = put(at, tmpl.literals[i]);
    if (arg == args.end()) {
      *at++ = '%';
      *at++ = tmpl.kinds[i];
    } else if (arg->isNumber) {
      at = std::to_chars(at, at + 20, arg->number).ptr;
      ++arg;
    } else {
      at = put(at, arg->text);
      ++arg;
    }
  }
  at = put(at, tmpl.literals[tmpl.count]);
  return static_cast<size_t>(at - dest);
}

// The same, appended to `dest`.
void formatRecord(std::string& dest, const RecordTemplate& tmpl,
                  std::initializer_list<RecordArg> args);

// writeRecord when the stream's own buffer has no room for the record.
void writeRecordThrough(OutputStream& out, const RecordTemplate& tmpl,
                        std::initializer_list<RecordArg> args);

// Fills the template and writes it, straight into the stream's own buffer where it has room.
TARVEXCOV_ALWAYS_INLINE void writeRecord(OutputStream& out,
                                         const RecordTemplate& tmpl,
                                         std::initializer_list<RecordArg> args) {
  if (out.failed) return;
  if (recordBound(tmpl, args) <= out.capacity - out.used)
    out.used += fillRecord(out.buffer + out.used, tmpl, args);
  else
    writeRecordThrough(out, tmpl, args);
}

// The same for a template named where the record is written: its literal runs are copied
// with their lengths known when the program is built, and each argument goes to its
// placeholder without a test of its kind. Writes the bytes that writeRecord(out, tmpl, {...})
// writes; each placeholder takes one argument.
namespace record_pieces {

template <const RecordTemplate& T, size_t I>
TARVEXCOV_ALWAYS_INLINE char* putLiteral(char* at) {
  constexpr std::string_view literal = T.literals[I];
  copyBytes(at, literal.data(), literal.size());
  return at + literal.size();
}
TARVEXCOV_ALWAYS_INLINE char* putArgument(char* at, std::string_view text) {
  copyBytes(at, text.data(), text.size());
  return at + text.size();
}
// A number in signed decimal, as std::to_chars writes it: its digits counted first, then
// written from the last two at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
inline constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};
TARVEXCOV_ALWAYS_INLINE char* putArgument(char* at, int32_t number) {
  uint32_t value = static_cast<uint32_t>(number);
  if (number < 0) {
    *at++ = '-';
    value = 0u - value;
  }
  // The digits of a value are those of its highest bit's power of two, or one fewer
  // (1233 / 4096 is just above the logarithm of 2 in base 10). Zero counts as one.
  const uint32_t odd = value | 1;
  const unsigned guess = (highestBit(odd) + 1) * 1233 >> 12;
  const unsigned digits = guess - (odd < kPowersOfTen[guess]) + 1;
  char* const end = at + digits;
  char* p = end;
  for (; value >= 100; value /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (value % 100), 2);
  }
  if (value >= 10)
    std::memcpy(p - 2, kDigitPairs + 2 * value, 2);
  else
    p[-1] = static_cast<char>('0' + value);
  return end;
}
TARVEXCOV_ALWAYS_INLINE size_t argumentBound(std::string_view text) { return text.size(); }
TARVEXCOV_ALWAYS_INLINE size_t argumentBound(int32_t) { return 11; }

template <const RecordTemplate& T, size_t... I, class... Args>
TARVEXCOV_ALWAYS_INLINE char* fill(char* at, std::index_sequence<I...>, const Args&... args) {
  ((at = putArgument(putLiteral<T, I>(at), args)), ...);
  return putLiteral<T, sizeof...(I)>(at);
}

}  // namespace record_pieces

template <const RecordTemplate& T, class... Args>
TARVEXCOV_ALWAYS_INLINE void writeRecord(OutputStream& out, const Args&... args) {
  static_assert(sizeof...(Args) == static_cast<size_t>(T.count),
                "one argument for each placeholder");
  if (out.failed) return;
  const size_t bound = T.text.size() + (size_t{0} + ... + record_pieces::argumentBound(args));
  if (bound <= out.capacity - out.used) {
    char* const start = out.buffer + out.used;
    out.used += static_cast<size_t>(
        record_pieces::fill<T>(start, std::index_sequence_for<Args...>{}, args...) - start);
  } else {
    writeRecordThrough(out, T, {RecordArg(args)...});
  }
}
