// The ranged copy of a deferred section must write exactly what the line pass
// insertStateRecords writes: the same bytes and the same raised inlineStateCount, for every
// shape a temporary file can take, however its writes were cut and whichever way the bytes
// are copied.
#include "rewriter/section_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_loop.h"
#include "tests/support/memory_stream.h"
#include "tests/support/scan_harness.h"
#include "tests/support/vector_widths.h"

namespace {

struct Case {
  const char* label;
  std::string temp;                 // the temporary file
  std::vector<std::string> states;  // the state list, in order
  uint64_t inlineStart = 0;         // inlineStateCount when the section is placed
};

struct Placed {
  std::string bytes;
  uint64_t inlineStateCount = 0;
};

const std::string kCapsule = "NODE TYPE=CAPSULE NAME=\"Door\"@\n\n";
const std::string kPrologue = "VE 3 Tarvex 6.5.341.0\nFD 4\n@RIK\n   (\"&States\"=0,\n";
const std::string kBody = "@BRANCH MARK=TB ID=7 SUM=1@{\n  go();\n}@/BRANCH@@/NODE@\n";
const std::string kEnd = "@/NODE /RIK@\n";

// Lines of 1 to 48 bytes, a capsule line behind each, so that line feeds and capsule
// starts stand at every place of a sixteen-byte block.
std::string shortLinesAndCapsules() {
  std::string text;
  for (size_t length = 1; length <= 48; ++length)
    text += std::string(length - 1, 'y') + "\n" + "NODE TYPE=CAPSULE NAME=\"D\"@\n";
  return text;
}

// Lines of every length up to 96 bytes over several kilobytes, many of them starting like a
// capsule line without being one, then capsule lines among more of them: the first capsule
// line stands far from the start, and line starts fall at every place of 64-byte blocks.
std::string nearMissesThenCapsules() {
  const char* const nearMisses[] = {"N\n", "NODE TYPE=CAPSULE NAME=\n",
                                    "NODE TYPE=CAPSULE NAME\"\n", "NODE TYPE=CAPSULE NAME=\"",
                                    "NODE\n"};
  std::string text;
  for (size_t i = 0; text.size() < 5000; ++i)
    text += i % 3 == 0 ? std::string(nearMisses[i % 5]) : std::string(i % 97, 'y') + "\n";
  for (size_t i = 0; text.size() < 14000; ++i)
    text += i % 11 == 0 ? "NODE TYPE=CAPSULE NAME=\"D\"@\n" : std::string(i % 89, 'N') + "\n";
  return text;
}

std::vector<Case> cases() {
  const std::string piece(kMaxLinePiece, 'x');
  return {
      {"one capsule line", kPrologue + kCapsule + kBody + kEnd, {"Open", "Shut", "Ajar"}},
      {"no capsule line", kPrologue + kBody + kEnd, {"Open"}},
      {"two capsule lines", kPrologue + kCapsule + kBody + kCapsule + kEnd, {"Open", "Shut"}},
      {"three capsule lines", kCapsule + kCapsule + kBody + kCapsule + kEnd, {"Open", "Shut"}},
      {"copied input line that starts like a capsule",
       kPrologue + kCapsule + "NODE TYPE=CAPSULE NAME=\"input line\n" + kEnd, {"Open"}},
      {"capsule text inside a line", "x NODE TYPE=CAPSULE NAME=\"Door\"@\n" + kEnd, {"Open"}},
      {"capsule name holding a line feed",
       kPrologue + "NODE TYPE=CAPSULE NAME=\"Do\nor\"@\n\n" + kBody + kEnd, {"Open", "Shut"}},
      {"capsule start in the second piece of a long line", piece + kCapsule + kEnd, {"Open"}},
      {"the same with lines behind it", piece + kCapsule + kBody + kBody + kEnd, {"Open"}},
      {"capsule line longer than a piece",
       "NODE TYPE=CAPSULE NAME=\"" + std::string(12000, 'n') + "\"@\n\n" + kEnd, {"Open"}},
      {"capsule start cut by the end of a piece",
       std::string(kMaxLinePiece - 10, 'x') + kCapsule + kEnd, {"Open"}},
      {"line of exactly one piece, then its line feed", piece + "\n" + kCapsule + kEnd,
       {"Open"}},
      {"line feed as the last byte of a piece",
       std::string(kMaxLinePiece - 1, 'x') + "\n" + kCapsule + kEnd, {"Open"}},
      {"capsule lines behind lines of every length up to three blocks of sixteen",
       shortLinesAndCapsules(), {"Open", "Shut"}},
      {"capsule line last, without line feed", kPrologue + "NODE TYPE=CAPSULE NAME=\"E\"@",
       {"Open", "Shut"}},
      {"nothing but the capsule start", "NODE TYPE=CAPSULE NAME=\"", {"Open"}},
      {"the capsule start, then its line feed", "NODE TYPE=CAPSULE NAME=\"\n" + kEnd, {"Open"}},
      {"one byte short of the capsule start", "NODE TYPE=CAPSULE NAME=", {"Open"}},
      {"NUL bytes", std::string("NODE TYPE=CAPSULE NAME=\"a\0b\"@\n\nx\0y\n", 34), {"Open"}},
      {"empty state list", kCapsule + kBody + kCapsule + kEnd, {}},
      {"empty file", "", {"Open"}},
      {"numbering that starts past zero", kCapsule + kCapsule + kEnd, {"Open", "Shut"}, 1},
      {"four capsule lines", kCapsule + kCapsule + kCapsule + kCapsule + kEnd, {"Open"}},
      {"capsule lines far from the start, behind lines that start like them",
       nearMissesThenCapsules(), {"Open", "Shut"}},
  };
}

// Where two outputs first differ, so that a failure names a place instead of printing
// files of ten thousand bytes.
std::string firstDifference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return "differs from byte " + std::to_string(at) + " on (" + std::to_string(got.size()) +
         " bytes, expected " + std::to_string(expected.size()) + ")";
}

std::string readBack(FILE* file) {
  std::string bytes = contentsOf(file);
  std::fclose(file);
  return bytes;
}

void setUpStates(const Case& c) {
  ScanContext& ctx = scanContext;
  emptyList(ctx.stateList);
  int32_t id = 100;
  for (const std::string& name : c.states) appendElement(ctx.stateList, {"state", name, id++});
  ctx.inlineStateCount = c.inlineStart;
}

Placed placeByLinePass(const Case& c) {
  setUpStates(c);
  const std::string bytes = withStateRecords(c.temp);
  return {bytes, scanContext.inlineStateCount};
}

// The temporary file written in writes of `cut` bytes, followed as the rewriter follows it.
Placed placeByRanges(const Case& c, size_t cut) {
  setUpStates(c);
  CapsulePieces pieces;
  startCapsulePieces(pieces);
  OutputStream temp{std::tmpfile(), false, followWrittenBytes, &pieces};
  for (size_t at = 0; at < c.temp.size(); at += cut)
    writeBytes(temp, std::string_view(c.temp).substr(at, cut));
  std::fflush(temp.file);
  finishCapsulePieces(pieces);
  OutputStream out{std::tmpfile(), false};
  Placed placed;
  copyWithStateRecords(scanContext, temp.file, pieces, out);
  EXPECT_FALSE(out.failed);
  std::fclose(temp.file);
  placed.bytes = readBack(out.file);
  placed.inlineStateCount = scanContext.inlineStateCount;
  return placed;
}

// System copies that stop short, so the program copies the rest from where they stopped:
// half way, after one byte, one byte before the end, or before the first byte (a copy that
// does not advance at all).
long long copyHalf(FILE* from, unsigned long long offset, unsigned long long length, FILE* to) {
  return platformFileHooks.copyRange(from, offset, length / 2, to);
}
long long copyOneByte(FILE* from, unsigned long long offset, unsigned long long length,
                      FILE* to) {
  return platformFileHooks.copyRange(from, offset, length < 1 ? length : 1, to);
}
long long copyAllButOne(FILE* from, unsigned long long offset, unsigned long long length,
                        FILE* to) {
  return platformFileHooks.copyRange(from, offset, length - 1, to);
}
long long copyNothing(FILE* from, unsigned long long, unsigned long long, FILE* to) {
  return std::fflush(from) == 0 && std::fflush(to) == 0 ? 0 : -1;
}

struct CopyWay {
  const char* label;
  long long (*copyRange)(FILE*, unsigned long long, unsigned long long, FILE*);
};

class SectionCopyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    changeFileHooks() = platformFileHooks;
    emptyList(scanContext.stateList);
  }
};

TEST_F(SectionCopyTest, RangedCopyWritesWhatTheLinePassWrites) {
  const CopyWay ways[] = {{"system copy", platformFileHooks.copyRange},
                          {"copy by read and write", nullptr},
                          {"system copy stopping half way", copyHalf},
                          {"system copy stopping after one byte", copyOneByte},
                          {"system copy stopping one byte short", copyAllButOne},
                          {"system copy that does not advance", copyNothing}};
  forEachVectorWidth([&] {
    for (const Case& c : cases()) {
      const Placed expected = placeByLinePass(c);
      for (const CopyWay& way : ways) {
        changeFileHooks().copyRange = way.copyRange;
        for (size_t cut : {size_t{1}, size_t{7}, size_t{23}, size_t{4096}, c.temp.size() + 1}) {
          const Placed got = placeByRanges(c, cut);
          SCOPED_TRACE(std::string(c.label) + ", " + way.label + ", writes of " +
                       std::to_string(cut));
          EXPECT_EQ(firstDifference(got.bytes, expected.bytes), "");
          EXPECT_EQ(got.inlineStateCount, expected.inlineStateCount);
        }
      }
    }
  });
}

TEST_F(SectionCopyTest, FirstCapsuleLineGetsEveryRecordAndTheSecondTheFirstOnly) {
  const Case c{"two capsule lines", kCapsule + kCapsule + kEnd, {"Open", "Shut"}};
  const std::string open =
      "\n@NODE TYPE=STATE NAME=\"Open\"@State @BRANCH MARK=TB ID=100 SUM=0@'Open'@/BRANCH@@/NODE@\n";
  const std::string shut =
      "\n@NODE TYPE=STATE NAME=\"Shut\"@State @BRANCH MARK=TB ID=101 SUM=0@'Shut'@/BRANCH@@/NODE@\n";
  const std::string capsuleLine = "NODE TYPE=CAPSULE NAME=\"Door\"@\n";
  EXPECT_EQ(placeByRanges(c, 4096).bytes,
            capsuleLine + open + shut + "\n" + capsuleLine + open + "\n" + kEnd);
}

// The output fails with the system's reason, which the file's diagnostic gives.
TEST_F(SectionCopyTest, FailedSystemCopyFailsTheOutput) {
  changeFileHooks().copyRange = [](FILE*, unsigned long long, unsigned long long, FILE*) -> long long {
    errno = ENOSPC;
    return -1;
  };
  const Case c = cases()[0];
  setUpStates(c);
  CapsulePieces pieces;
  startCapsulePieces(pieces);
  OutputStream temp{std::tmpfile(), false, followWrittenBytes, &pieces};
  writeBytes(temp, c.temp);
  finishCapsulePieces(pieces);
  OutputStream out{std::tmpfile(), false};
  copyWithStateRecords(scanContext, temp.file, pieces, out);
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.error, ENOSPC);
  std::fclose(temp.file);
  std::fclose(out.file);
}

}  // namespace
