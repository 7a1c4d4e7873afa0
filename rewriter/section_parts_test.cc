// Sections recognised in parts give what one scan gives: the same bytes, counts, lists,
// console lines and state left, at every part size, however a part's assumed start fails.
#include "rewriter/section_parts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rewriter/run_options.h"
#include "tests/support/memory_stream.h"
#include "tests/support/scan_harness.h"
#include "tests/support/scratch_files.h"

namespace {

// Parts recognised at once as they are handed out, on the scan's own thread: each starts
// from the state it was handed out with, several parts before it, and nothing depends on
// when a worker gets to it.
class PartsAtOnce : public PartWorkers {
 public:
  size_t partThreads() const override { return 2; }
  bool offerPart(std::shared_ptr<PartJob> job) override {
    ++offered;
    runPart(*job);
    return true;
  }
  int offered = 0;
};

struct Scanned {
  std::string output, summary, console, heldLine;
  ScanState state = ScanState::Header;
};

// Every section of `text`, as the rewrite of a file scans them, with parts of `partSize`
// bytes when `workers` is given.
Scanned scanFile(const std::string& text, MarkerDialect dialect, PartWorkers* workers,
                 size_t partSize) {
  const std::string dir = makeScratchDir();
  const std::string path = dir + "/in.fdc";
  writeFile(path, text);
  changeRunOptions().partSize = partSize;
  startScan(dialect, ScanState::Header);
  scanContext.partWorkers = workers;
  Scanned got;
  {
    CapturedMessages messages;
    FILE* file = std::fopen(path.c_str(), "rb");
    LineReader reader;
    startReading(reader, file);
    MemoryOutput out;
    openMemoryOutput(out);
    SectionResult result = SectionResult::NextSection;
    for (bool first = true; result == SectionResult::NextSection; first = false) {
      if (!first) writeHeaderLine(scanContext, scanContext.lineBuffer, out.stream);
      result = scanSection(scanContext, reader, out.stream);
      got.summary += contextSummary() + ";";
    }
    got.output = memoryText(out);
    closeMemoryOutput(out);
    std::fclose(file);
    got.console = messages.text();
  }
  got.state = scanContext.state;
  got.heldLine = std::string(scanContext.heldLine.untracked().view);
  scanContext.partWorkers = nullptr;
  changeRunOptions() = RunOptions();
  std::remove(path.c_str());
  std::remove(dir.c_str());
  return got;
}

const std::string kPrologue =
    "VE 3\nFD 7\n@RIK\n   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n"
    "    \"Functions and exits\"=0),\n";

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

struct Fixture {
  const char* what;
  MarkerDialect dialect;
  std::string text;
};

const Fixture kFixtures[] = {
    {"parts starting inside action bodies and operations", MarkerDialect::ElementMarkers,
     kPrologue +
         "NODE TYPE=FILE NAME=\"Door.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::Door'\n" +
         repeated("@NODE TYPE=FUNCTION NAME=\"void Door::open()\"@Function\n"
                  "// {{{ZMT operation 'open'\n@NODE TYPE=BLOCK NAME=\"open\"@Block\n"
                  "@BRANCH MARK=TB ID=10 SUM=1@{\n  locked = false;\n  a();\n  b();\n"
                  "}@/BRANCH@@/NODE@\n//{{{ZMT exit 'Closed'\n@BRANCH MARK=TB ID=21 SUM=1@{\n"
                  "  light(ON);\n  c();\n  d();\n}@/BRANCH@@/NODE@\n",
                  6)},
    {"parts starting inside a pending element and a pending transition",
     MarkerDialect::ElementMarkers,
     kPrologue + "NODE TYPE=FILE NAME=\"Lamp.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::Lamp'\n" +
         repeated("//{{{ZMT state 'Off'\n  x();\n  y();\n@BRANCH MARK=TB ID=1 SUM=0@{\n"
                  "//{{{ZMT transition 'toggle'\n  z();\n@BRANCH MARK=TB ID=3 SUM=1@{\n  flip();\n"
                  "}@/BRANCH@@/NODE@\n",
                  14)},
    {"parts before the capsule record", MarkerDialect::ElementMarkers,
     kPrologue + "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@\n" + repeated("  code();\n", 60) +
         "//{{{ZMT state 'S'\n@NODE TYPE=BLOCK NAME=\"INLINE_CHAINS a\"@Block\n"
         "@BRANCH MARK=TB ID=50 SUM=20@{\n}@/BRANCH@@/NODE@\n" +
         repeated("//{{{ZMT transition 't'\n@BRANCH MARK=TB ID=7 SUM=1@{\n  more();\n"
                  "}@/BRANCH@@/NODE@\n",
                  30)},
    {"names listed before the part, of the same kind and of another, states counted inline",
     MarkerDialect::ElementMarkers,
     kPrologue + "NODE TYPE=FILE NAME=\"L.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::L'\n"
                 "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior::rtBehavior(int)\"@Function\n" +
         repeated("  init();\n", 8) +
         repeated("//{{{ZMT state 'On'\n@BRANCH MARK=TB ID=2 SUM=0@{\n"
                  "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior::rtBehavior(int)\"@Function\n"
                  "  w();\n//{{{ZMT exit 'Off'\n@BRANCH MARK=TB ID=5 SUM=1@{\n  save();\n"
                  "}@/BRANCH@@/NODE@\n//{{{ZMT state 'Off'\n@BRANCH MARK=TB ID=6 SUM=0@{\n",
                  8)},
    {"names listed before the part, states deferred", MarkerDialect::ElementMarkers,
     kPrologue + "NODE TYPE=FILE NAME=\"L.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::L'\n" +
         repeated("//{{{ZMT exit 'Off'\n@BRANCH MARK=TB ID=5 SUM=1@{\n  save();\n"
                  "}@/BRANCH@@/NODE@\n//{{{ZMT state 'Off'\n@BRANCH MARK=TB ID=6 SUM=0@{\n"
                  "//{{{ZMT state 'On'\n@BRANCH MARK=TB ID=2 SUM=0@{\n  w();\n",
                  12)},
    {"inline chains, their notices and a chain listed before the part",
     MarkerDialect::CommentedChains,
     kPrologue + "NODE TYPE=FILE NAME=\"D.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::D'\n" +
         repeated("@NODE TYPE=BLOCK NAME=\"INLINE_CHAINS door\"@Block\n"
                  "@BRANCH MARK=TB ID=50 SUM=20@{\n@COMMENT@/* transition 'lock' */@/COMMENT@\n"
                  "rtChainBegin();\nrtTransitionEnd();\n"
                  "@COMMENT@/* transition 'push' */@/COMMENT@\nrtChainBegin();\n"
                  "rtTransitionEnd();\n}@/BRANCH@@/NODE@\n  code();\n",
                  8)},
    {"a second section after a header line, the last line without a line feed",
     MarkerDialect::ElementMarkers,
     kPrologue + "NODE TYPE=FILE NAME=\"A.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::A'\n" +
         repeated("//{{{ZMT state 'A'\n@BRANCH MARK=TB ID=1 SUM=0@{\n  a();\n", 20) + kPrologue +
         "NODE TYPE=FILE NAME=\"B.cpp\"@@ALT@//{{{ZMT classifier 'Logical View::B'\n" +
         repeated("//{{{ZMT transition 'b'\n@BRANCH MARK=TB ID=2 SUM=1@{\n  b();\n"
                  "}@/BRANCH@@/NODE@\n",
                  20) +
         "  last();"},
};

}  // namespace

TEST(SectionParts, GiveWhatOneScanGivesAtEveryPartSize) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.what);
    const Scanned one = scanFile(fixture.text, fixture.dialect, nullptr, RunOptions().partSize);
    ASSERT_FALSE(one.output.empty());
    for (const size_t partSize : {size_t{1}, size_t{9}, size_t{40}, size_t{150}, size_t{400}}) {
      SCOPED_TRACE(partSize);
      PartsAtOnce workers;
      const Scanned parts = scanFile(fixture.text, fixture.dialect, &workers, partSize);
      EXPECT_GT(workers.offered, 0);
      EXPECT_EQ(parts.output, one.output);
      EXPECT_EQ(parts.summary, one.summary);
      EXPECT_EQ(parts.console, one.console);
      EXPECT_EQ(parts.state, one.state);
      EXPECT_EQ(parts.heldLine, one.heldLine);
    }
  }
}

// A section shorter than a few parts, or read through replaced reads, is scanned in one
// piece: no part is handed out.
TEST(SectionParts, NoneForAShortSection) {
  PartsAtOnce workers;
  const Fixture& fixture = kFixtures[1];
  scanFile(fixture.text, fixture.dialect, &workers, fixture.text.size() / 3);
  EXPECT_EQ(workers.offered, 0);
}
