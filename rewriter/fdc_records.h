// The FDC line format as far as the tool reads and writes it: the input shapes it looks for,
// every record template it writes, and the decimal reading of numbers in lines.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "vectors/byte_copy.h"
#include "vectors/byte_searches.h"

// Input shapes.
inline constexpr std::string_view SectionHeaderStart = "VE ";
inline constexpr std::string_view FdNumberStart = "FD ";
inline constexpr std::string_view NodeTreeStart = "@RIK";
inline constexpr std::string_view FunctionsLevelStart = "   (\"&Functions";
inline constexpr std::string_view ExitsLevelStart = "    \"-&Exits";
inline constexpr std::string_view FunctionsAndExitsViewStart = "    \"Functions and exits";
inline constexpr std::string_view FileNodeStart = "NODE TYPE=FILE";
inline constexpr std::string_view FileNodeHeadEnd = "@@ALT@";
inline constexpr std::string_view ClassifierTag = "{{{ZMT classifier '";
inline constexpr std::string_view ModelMarker = "{{{ZMT ";
inline constexpr std::string_view TransitionMarkerTag = "{{{ZMT transition '";
inline constexpr std::string_view ChoicePointMarkerTag = "{{{ZMT choicePoint '";
inline constexpr std::string_view TransitionTag = " transition '";
inline constexpr std::string_view ChoicePointTag = " choicePoint '";
inline constexpr std::string_view GuardTag = " guard '";
inline constexpr std::string_view ExitTag = " exit '";
inline constexpr std::string_view EnterTag = " enter '";
inline constexpr std::string_view StateTag = " state '";
inline constexpr std::string_view OperationTag = " operation '";
inline constexpr std::string_view InlineChainsStart = "INLINE_CHAINS ";
inline constexpr std::string_view NodeWord = "NODE";
inline constexpr std::string_view BranchMark = "@BRANCH MARK=TB ID=";
inline constexpr std::string_view BehaviorFunctionNode =
    "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior";
inline constexpr std::string_view JumpNameComment = "@{@COMMENT@/*QUB_JUMP_NAME*";
inline constexpr std::string_view UserCodeBegin = "{{{USR";
inline constexpr std::string_view UserCodeEnd = "}}}USR";
inline constexpr std::string_view ModelCodeBegin = "{{{ZMT";
inline constexpr std::string_view ModelCodeEnd = "}}}ZMT";
inline constexpr std::string_view EndOfNodeMarker = "}@/BRANCH@@/NODE@";
inline constexpr std::string_view CoverageModelEnd = "_COVMODEL";
inline constexpr std::string_view SourceStateComment = "@// Source state ";
// The chain markers stand without their first letter, as the search is case-sensitive:
// so "ChainBegin" and "chainBegin", "TransitionEnd" and "transitionEnd" all match.
inline constexpr std::string_view ChainBegin = "hainBegin";
inline constexpr std::string_view ChainEnd = "ransitionEnd";
inline constexpr std::string_view CommentStart = "@COMMENT@/";
inline constexpr std::string_view ChainTransitionTag = "transition '";
inline constexpr std::string_view ChainIdEnd = " SUM";
inline constexpr std::string_view CapsuleRecordStart = "NODE TYPE=CAPSULE NAME=\"";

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
TARVEXCOV_ALWAYS_INLINE void writeRecord(OutputStream& out, const RecordTemplate& tmpl,
                                          std::initializer_list<RecordArg> args) {
  if (out.failed) return;
  if (recordBound(tmpl, args) <= out.capacity - out.used)
    out.used += fillRecord(out.buffer + out.used, tmpl, args);
  else
    writeRecordThrough(out, tmpl, args);
}

// A number in a line as the decimal conversion reads it: white space skipped, an optional
// sign, then the digits up to the first other character.
struct DecimalText {
  bool negative = false;
  std::string_view digits;  // one digit at least
  size_t end = 0;           // the offset just past the last digit
};

// The number at the start of `text`; absent when no digit follows the white space and sign.
// This is the one reading of numbers: each use below only interprets what it found.
std::optional<DecimalText> scanDecimal(std::string_view text);

// Its value, clamped to the signed 32-bit range.
int32_t clampedValue(const DecimalText& number);

// Its whole value as text, however long: the digits without leading zeros, with "-" before a
// negative value; zero is "0" whatever its sign. Two numbers are equal when these are.
std::string exactValue(const DecimalText& number);

// The clamped value of the number at the start of `text`, 0 when there are no digits.
int32_t decimalValue(std::string_view text);

// The FD number of a line that starts "FD ", by its whole value; absent for another line
// or when no number follows.
std::optional<std::string> fdNumber(std::string_view line);

// A marker the scanner looks for in most lines, with the one of its bytes (the key) that
// ordinary lines seldom hold: the search stops only where the key stands, instead of at every
// occurrence of a first byte as common as a blank, a brace or an "@".
struct Marker {
  constexpr Marker(std::string_view t, char key) : text(t), keyAt(t.find(key)) {}
  std::string_view text;
  size_t keyAt;
};

// Where `marker` first stands in `line`: the same place as line.find(marker.text).
inline size_t findMarker(std::string_view line, const Marker& marker) {
  const std::string_view text = marker.text;
  const char key = text[marker.keyAt];
  for (size_t from = marker.keyAt; from < line.size();) {
    const size_t at = from + byteOffset(line.data() + from, line.size() - from, key);
    if (at == line.size()) break;
    const size_t start = at - marker.keyAt;
    if (start + text.size() <= line.size() &&
        sameBytes(line.data() + start, text.data(), text.size()))
      return start;
    from = at + 1;
  }
  return std::string_view::npos;
}

// Where each of `count` markers that share their key byte first stands in `line`, in one
// pass over that byte: found[i] is what findMarker gives for markers[i].
inline void findMarkers(std::string_view line, const Marker* const* markers, size_t count,
                        size_t* found) {
  size_t from = std::string_view::npos;
  for (size_t i = 0; i < count; ++i) {
    found[i] = std::string_view::npos;
    from = std::min(from, markers[i]->keyAt);
  }
  const char key = markers[0]->text[markers[0]->keyAt];
  for (size_t missing = count; missing != 0 && from < line.size();) {
    const size_t at = from + byteOffset(line.data() + from, line.size() - from, key);
    if (at == line.size()) break;
    for (size_t i = 0; i < count; ++i) {
      const Marker& marker = *markers[i];
      if (found[i] != std::string_view::npos || at < marker.keyAt) continue;
      const size_t start = at - marker.keyAt;
      if (start + marker.text.size() <= line.size() &&
          sameBytes(line.data() + start, marker.text.data(), marker.text.size())) {
        found[i] = start;
        --missing;
      }
    }
    from = at + 1;
  }
}

inline bool holds(std::string_view line, const Marker& marker) {
  return findMarker(line, marker) != std::string_view::npos;
}

// The keyed markers. Upper-case letters are rare in code; a marker line holds few
// apostrophes, and every tag of one ends in an apostrophe.
inline constexpr Marker ModelMarkerKeyed{ModelMarker, 'Z'};
inline constexpr Marker InlineChainsKeyed{InlineChainsStart, 'L'};
inline constexpr Marker BranchMarkKeyed{BranchMark, 'K'};
inline constexpr Marker BehaviorNodeKeyed{BehaviorFunctionNode, 'V'};
inline constexpr Marker JumpNameKeyed{JumpNameComment, 'Q'};
inline constexpr Marker NodeEndKeyed{EndOfNodeMarker, 'O'};
inline constexpr Marker CoverageModelEndKeyed{CoverageModelEnd, 'V'};
inline constexpr Marker ModelCodeBeginKeyed{ModelCodeBegin, 'Z'};
inline constexpr Marker ModelCodeEndKeyed{ModelCodeEnd, 'Z'};
inline constexpr Marker ClassifierKeyed{ClassifierTag, '\''};
inline constexpr Marker TransitionMarkerKeyed{TransitionMarkerTag, '\''};
inline constexpr Marker ChoicePointMarkerKeyed{ChoicePointMarkerTag, '\''};
inline constexpr Marker TransitionKeyed{TransitionTag, '\''};
inline constexpr Marker ChoicePointKeyed{ChoicePointTag, '\''};
inline constexpr Marker GuardKeyed{GuardTag, '\''};
inline constexpr Marker ExitKeyed{ExitTag, '\''};
inline constexpr Marker EnterKeyed{EnterTag, '\''};
inline constexpr Marker StateKeyed{StateTag, '\''};
inline constexpr Marker OperationKeyed{OperationTag, '\''};

inline bool startsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

inline bool contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

// A line that ends the node being copied: the end of its branch and node, or the end of the
// coverage model.
inline bool endsNode(std::string_view line) {
  return holds(line, NodeEndKeyed) || holds(line, CoverageModelEndKeyed);
}

// A line holding "{{{USR" or "}}}USR", whose text never reaches the output.
inline bool isUserCodeMarkerLine(std::string_view line) {
  static constexpr Marker kBegin{UserCodeBegin, 'U'}, kEnd{UserCodeEnd, 'U'};
  static constexpr const Marker* kTags[] = {&kBegin, &kEnd};
  size_t found[2];
  findMarkers(line, kTags, 2, found);
  return found[0] != std::string_view::npos || found[1] != std::string_view::npos;
}
