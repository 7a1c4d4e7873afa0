// The file rewriter with its section loop and output assembly: header lines, the FD number
// of an existing output, the deferred STATE records, and placing sections so that a failure
// never costs the previous output.
#include "rewriter/file_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "output/durable_placement.h"
#include "output/message_queue.h"
#include "output/report_file.h"
#include "platform/platform.h"
#include "rewriter/fdc_records.h"
#include "rewriter/run_options.h"
#include "rewriter/section_loop.h"
#include "tests/support/file_rewrite.h"
#include "tests/support/scan_harness.h"
#include "tests/support/scratch_files.h"
#include "vectors/vector_width.h"

namespace fs = std::filesystem;

namespace {

const char kPrologue[] =
    "FD 42\n@RIK\n   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n    \"Functions and exits\"=0),\n"
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'M::Cap'\n";

// One section with a deferred state and a transition.
std::string sectionText(const std::string& header) {
  return header + kPrologue +
         "//{{{ZMT state 'S1'\n@BRANCH MARK=TB ID=5 SUM=0@{\n//{{{ZMT transition 't'\n"
         "@BRANCH MARK=TB ID=6 SUM=1@{\n}@/BRANCH@@/NODE@\n";
}

const char kConverted[] =
    "VE 3 Tarvex 6.5.341.0\nFD 42\n@RIK\n   (\"&States\"=0,\n    \"&Transitions\"=1),\n"
    "NODE TYPE=CAPSULE NAME=\"Cap\"@\n"
    "\n@NODE TYPE=STATE NAME=\"S1\"@State @BRANCH MARK=TB ID=5 SUM=0@'S1'@/BRANCH@@/NODE@\n"
    "\n@BRANCH MARK=TB ID=5 SUM=0@{\n"
    "@NODE TYPE=TRANSITION NAME=\"t\"@Transition @BRANCH MARK=TB ID=6 SUM=1@'t'@/BRANCH"
    " LINK NAME=\"Cap,Tt\"@\n@BRANCH MARK=TB ID=6 SUM=1@{\n}@/BRANCH@@/NODE@\n@/NODE /RIK@\n";

const char kSummary[] =
    "TarvexCov: Finding\n0 Operation(s)\n1 State(s)\n-> 0 EntryAction(s)\n,-> 0 "
    "ExitAction(s)\n1 Transition(s)\n -> 0 Guard(s) \n0 ChoicePoint(s)\n";

// A scratch folder holding in.fdc and, when `previous` is given, out.fdc.
struct Scratch {
  explicit Scratch(const std::string& input, const std::optional<std::string>& previous) {
    writeFile(in, input);
    if (previous) writeFile(out, *previous);
  }
  ~Scratch() { fs::remove_all(dir); }
  RewriteOutcome rewrite() const { return rewriteFile(in, out); }
  const std::string dir = makeScratchDir();
  const std::string in = dir + "/in.fdc";
  const std::string out = dir + "/out.fdc";
};

}  // namespace

TEST(FileRewriter, HeaderLineComposition) {
  const std::string longHeader = "VE " + std::string(120, 'h');
  struct Case { std::string line, expected; };
  const Case cases[] = {
      {"VE 3\n", "VE 3 Tarvex 6.5.341.0-beta\n"},
      {"VE 3\r\n", "VE 3 Tarvex 6.5.341.0-beta\r\n"},
      {"VE 3", "VE 3 Tarvex 6.5.341.0-beta"},
      {"VE 3\rrest\n", "VE 3 Tarvex 6.5.341.0-beta\rrest\n"},
      {"anything\n", "anything Tarvex 6.5.341.0-beta\n"},
      {longHeader + "\n", longHeader + " Tarvex 6.5.341.0-beta\n"},
  };
  for (const Case& c : cases) {
    startScan(MarkerDialect::ElementMarkers, ScanState::Header);
    scanContext.generatorVersion = "6.5.341.0-beta";
    scanContext.stateCount = 9;
    EXPECT_EQ(feedLines({c.line}), c.expected);
    EXPECT_EQ(scanContext.state, ScanState::Preamble);
    EXPECT_EQ(scanContext.stateCount, 0u);
  }
}

TEST(FileRewriter, FdNumberOfTheExistingOutput) {
  const std::string dir = makeScratchDir();
  const std::string path = dir + "/out.fdc";
  struct Case { std::optional<std::string> content; std::optional<std::string> number; };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"VE 3\nFC x\n", std::nullopt},
      {"VE 3\nFD x\nFD 7\n", std::nullopt},
      {"VE 3\nFD 17\nFD 18\n", "17"},
      {"FD -3", "-3"},
      {"FD 0\n", "0"},
      {" FD 5\nFD5\nFD  +6x\n", "6"},
      {std::string(9999, 'a') + "FD 8\nFD 9\n", "8"},
      {"FD 9999999999\n", "9999999999"},
  };
  ReportFile report;
  MessageQueue messages(report);
  DurablePlacer placer(messages);
  for (const Case& c : cases) {
    fs::remove(path);
    if (c.content) writeFile(path, *c.content);
    EXPECT_EQ(readFdNumber(path, placer), c.number) << c.content.value_or("(no file)");
  }
  fs::remove_all(dir);
}

TEST(FileRewriter, DeferredStateRecordsFollowTheFirstCapsuleLines) {
  const std::string capsule = "NODE TYPE=CAPSULE NAME=\"C\"@\n";
  auto record = [](const char* name, int id) {
    std::string text;
    formatRecord(text, StateRecord, {std::string_view(name), int32_t(id), std::string_view(name)});
    return text;
  };
  struct Case { std::string temp, expected; bool withStates; };
  const Case cases[] = {
      {"a\n" + capsule + "\nb\n", "a\n" + capsule + record("S1", 1) + record("S2", 70000) + "\nb\n",
       true},
      {capsule + capsule + capsule, capsule + record("S1", 1) + record("S2", 70000) + capsule +
                                        record("S1", 1) + capsule,
       true},
      {"x" + capsule, "x" + capsule, true},
      {capsule, capsule, false},
      {std::string(9999, 'p') + capsule,
       std::string(9999, 'p') + capsule + record("S1", 1) + record("S2", 70000), true},
  };
  for (const Case& c : cases) {
    startScan(MarkerDialect::ElementMarkers);
    if (c.withStates) {
      appendElement(scanContext.stateList, ModelElement{"state", "S1", 1});
      appendElement(scanContext.stateList, ModelElement{"exit", "S2", 70000});
    }
    EXPECT_EQ(withStateRecords(c.temp), c.expected);
  }
}

// Each failure, made real or injected through the file hooks: the message names the file,
// the file is not updated, the previous output stays, and no working file is left.
TEST(FileRewriter, FailuresKeepThePreviousOutput) {
  // A failure found while a section is placed is told before its summary; one found when
  // the assembled output is moved into place, after it; an input that cannot be read is
  // told instead of the summary.
  enum Told { BeforeSummary, AfterSummary, InsteadOfSummary };
  struct Fault {
    const char* what;
    Told told;
    void (*inject)();
    int sections = 1;  // a file of one section becomes the output without a working file
  };
  static int calls;
  static FILE* input;
  static std::string workPath;
  const Fault faults[] = {
      {"a write fails", BeforeSummary, [] {
         changeFileHooks().write = [](FILE* f, const void* d, size_t n) {
           return ++calls < 1 && platformFileHooks.write(f, d, n);
         };
       }},
      {"the flush fails", BeforeSummary, [] { changeFileHooks().flush = [](FILE*) { return false; }; }},
      {"the sync fails", AfterSummary, [] { changeFileHooks().sync = [](FILE*) { return false; }; }},
      {"the close fails", AfterSummary, [] {
         changeFileHooks().close = [](FILE* f) {
           platformFileHooks.close(f);
           return false;
         };
       }},
      {"the final move fails", AfterSummary,
       [] { changeFileHooks().replace = [](const char*, const char*) { return false; }; }},
      {"no working file can be made", BeforeSummary, [] {
         changeFileHooks().open = [](const char* path, const char* mode) -> FILE* {
           return path == workPath ? nullptr : platformFileHooks.open(path, mode);
         };
       }, 2},
      {"the input delivers its first 40 bytes, then fails", InsteadOfSummary, [] {
         changeFileHooks().open = [](const char* path, const char* mode) {
           FILE* file = platformFileHooks.open(path, mode);
           if (std::string(path).find("in.fdc") != std::string::npos) input = file;
           return file;
         };
         changeFileHooks().read = [](FILE* f, void* b, size_t n) -> long {
           if (f != input) return platformFileHooks.read(f, b, n);
           return ++calls == 2 ? -1 : platformFileHooks.read(f, b, n > 40 ? 40 : n);
         };
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    std::string text, summaries;
    for (int i = 0; i < fault.sections; ++i) {
      text += sectionText("VE 3\n");
      summaries += kSummary;
    }
    const Scratch scratch(text, "previous output\n");
    calls = 0;
    input = nullptr;
    workPath = workingPathFor(scratch.out);
    fault.inject();
    const RewriteOutcome got = scratch.rewrite();
    EXPECT_EQ(got.written, 0);
    const std::string failure = "TarvexCov: Unable to create the file " + scratch.out + " !\n";
    switch (fault.told) {
      case BeforeSummary: EXPECT_EQ(got.messages, failure + summaries); break;
      case AfterSummary: EXPECT_EQ(got.messages, summaries + failure); break;
      case InsteadOfSummary:
        EXPECT_EQ(got.messages, "TarvexCov: Unable to open the file " + scratch.in + " !\n");
        break;
    }
    EXPECT_EQ(got.output, "previous output\n");
    EXPECT_EQ(got.outNames, (std::vector<std::string>{"in.fdc", "out.fdc"}));
  }
}

// Sections of one file are placed in order, whichever way each was written; an up-to-date
// section keeps what the earlier ones placed.
TEST(FileRewriter, SectionsArePlacedTogetherInOrder) {
  const std::string inlineSection =
      std::string("VE 7\n") + kPrologue +
      "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior\"\n//{{{ZMT state 'I'\n"
      "@BRANCH MARK=TB ID=9 SUM=0@{\n";
  const std::string inlineConverted =
      "VE 7 Tarvex 6.5.341.0\nFD 42\n@RIK\n   (\"&States\"=0,\n    \"&Transitions\"=1),\n"
      "NODE TYPE=CAPSULE NAME=\"Cap\"@\n\n"
      "\n@NODE TYPE=STATE NAME=\"I\"@State @BRANCH MARK=TB ID=9 SUM=0@'I'@/BRANCH@@/NODE@\n"
      "@/NODE /RIK@\n";
  // Deferred records, and code copied into the output that begins as a CAPSULE record does:
  // the second such line takes the first state's record again.
  const std::string copiedCapsules =
      std::string("VE 3\n") + kPrologue +
      "//{{{ZMT state 'S1'\n@BRANCH MARK=TB ID=5 SUM=0@{\n//{{{ZMT state 'S2'\n"
      "@BRANCH MARK=TB ID=7 SUM=0@{\n//{{{ZMT exit 'S1'\n@BRANCH MARK=TB ID=21 SUM=1@{\n"
      "NODE TYPE=CAPSULE NAME=\"Y\"@\nNODE TYPE=CAPSULE NAME=\"Z\"@\n}@/BRANCH@@/NODE@\n";
  const std::string s1 = "\n@NODE TYPE=STATE NAME=\"S1\"@State @BRANCH MARK=TB ID=5 SUM=0@'S1'@/BRANCH@@/NODE@\n";
  const std::string copiedConverted =
      "VE 3 Tarvex 6.5.341.0\nFD 42\n@RIK\n   (\"&States\"=0,\n    \"&Transitions\"=1),\n"
      "NODE TYPE=CAPSULE NAME=\"Cap\"@\n" + s1 +
      "\n@NODE TYPE=STATE NAME=\"S2\"@State @BRANCH MARK=TB ID=7 SUM=0@'S2'@/BRANCH@@/NODE@\n"
      "\n@NODE TYPE=METHOD NAME=\"Exit of S1\" LINK NAME=\"Cap,XS1\"@Exit Action of 'S1'\n"
      "@BRANCH MARK=TB ID=21 SUM=1@{\nNODE TYPE=CAPSULE NAME=\"Y\"@\n" + s1 +
      "NODE TYPE=CAPSULE NAME=\"Z\"@\n}@/BRANCH@@/NODE@\n\n@/NODE /RIK@\n";
  struct Case { std::string input, previous, expected; int written; };
  const Case cases[] = {
      {copiedCapsules, "old\n", copiedConverted, 1},
      {copiedCapsules + inlineSection, "old\n", copiedConverted + inlineConverted, 1},
      {sectionText("VE 3\n") + inlineSection, "old\n", kConverted + inlineConverted, 1},
      {inlineSection + sectionText("VE 3\n"), "old\n", inlineConverted + kConverted, 1},
      {inlineSection, "old\n", inlineConverted, 1},
      {sectionText("VE 3\n") + "VE 4\nFD 41\n@RIK\n" + inlineSection, "FD 41\n", kConverted, 1},
      {"VE 3\nFD 42\n" + inlineSection, "FD 42\n", "FD 42\n", 0},
  };
  // Sections kept in memory, and sections that go to their temporary file as they are
  // written (a limit of a few bytes), give the same output.
  const size_t limit = runOptions.sectionMemoryLimit;
  for (const size_t memory : {limit, size_t{16}}) {
    changeRunOptions().sectionMemoryLimit = memory;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(memory) + " bytes in memory: " + c.input);
      const RewriteOutcome got = Scratch(c.input, c.previous).rewrite();
      EXPECT_EQ(got.written, c.written);
      EXPECT_EQ(got.output, c.expected);
      EXPECT_EQ(got.outNames, (std::vector<std::string>{"in.fdc", "out.fdc"}));
      EXPECT_EQ(got.input, c.input);
    }
  }
  changeRunOptions().sectionMemoryLimit = limit;
}

// Writing to the disk starts early, and syncs behind the writer are asked for, only for a
// file that becomes the output: the temporary file of a section moved into place as it is or
// written there as it is read again, or the working file a section too large for memory is
// appended to, and never the temporary file that is deleted.
TEST(FileRewriter, EarlyWritebackOnlyForTheFileThatBecomesTheOutput) {
  std::string longBranch = "//{{{ZMT transition 't'\n@BRANCH MARK=TB ID=6 SUM=1@{\n";
  for (int i = 0; i < 200000; ++i)
    longBranch += "    value_ = value_ + 1; // copied to the output\n";
  longBranch += "}@/BRANCH@@/NODE@\n";
  const std::string behavior = "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior\"\n";
  const std::string state = "//{{{ZMT state 'S1'\n@BRANCH MARK=TB ID=5 SUM=0@{\n";
  struct Case { const char* what; std::string input; size_t memory; bool outputIsTemp; };
  const Case cases[] = {
      {"inline STATE records", std::string("VE 3\n") + kPrologue + behavior + state + longBranch,
       runOptions.sectionMemoryLimit, true},
      {"deferred STATE records, over the memory limit",
       std::string("VE 3\n") + kPrologue + state + longBranch, 16, true},
      {"deferred STATE records, over the memory limit, another section after",
       std::string("VE 3\n") + kPrologue + state + longBranch + "VE 3\n" + kPrologue + state +
           "}@/BRANCH@@/NODE@\n",
       16, false},
  };
  static std::vector<std::string> opened;  // path of each stream, by the order of opening
  static std::vector<FILE*> streams;
  static std::vector<std::string> early;   // the paths written early
  static std::vector<std::string> syncedBehind;  // the paths synced behind the writer
  const size_t limit = runOptions.sectionMemoryLimit;
  for (const Case& c : cases) {
    opened.clear();
    streams.clear();
    early.clear();
    syncedBehind.clear();
    changeRunOptions().sectionMemoryLimit = c.memory;
    const Scratch scratch(c.input, std::nullopt);
    changeFileHooks().open = [](const char* path, const char* mode) {
      FILE* file = platformFileHooks.open(path, mode);
      opened.push_back(path);
      streams.push_back(file);
      return file;
    };
    static const auto pathOf = [](FILE* file) {
      for (size_t i = streams.size(); i-- > 0;)
        if (streams[i] == file) return opened[i];
      return std::string();
    };
    changeFileHooks().startWriteback = [](FILE* file) { early.push_back(pathOf(file)); };
    changeFileHooks().syncBehind = [](FILE* file) { syncedBehind.push_back(pathOf(file)); };
    const RewriteOutcome got = scratch.rewrite();
    EXPECT_EQ(got.written, 1) << c.what;
    const std::string output =
        c.outputIsTemp ? temporaryPathFor(scratch.out) : workingPathFor(scratch.out);
    EXPECT_FALSE(early.empty()) << c.what;
    EXPECT_EQ(std::count(early.begin(), early.end(), output), early.size())
        << c.what << ": only the file that becomes the output is written early";
    EXPECT_FALSE(syncedBehind.empty()) << c.what;
    EXPECT_EQ(std::count(syncedBehind.begin(), syncedBehind.end(), output), syncedBehind.size())
        << c.what << ": only the file that becomes the output is synced behind";
    EXPECT_GT(got.output.size(), kSyncBehindStep) << c.what;
  }
  changeRunOptions().sectionMemoryLimit = limit;
}

// The fast scan, the plain one, a read buffer of a few bytes and a section memory of a few
// hundred all write the same bytes and messages as the fast scan with its usual buffers: a
// held line keeps its bytes across refills, a line longer than the buffer is cut where it
// always is, and a section larger than the memory keeps its deferred STATE records.
TEST(FileRewriter, NoScanOptionChangesTheOutput) {
  std::string longSection = std::string("VE 3\n") + kPrologue;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    longSection += "  held(" + n + ");\n//{{{ZMT state 'S" + n + "'\n@BRANCH MARK=TB ID=" + n +
                   " SUM=0@{\n  entered();\n//{{{ZMT transition 't" + n + "'\n  between();\n" +
                   "@BRANCH MARK=TB ID=" + n + "1 SUM=1@{\n  //{{{USR\n  user();\n  //}}}USR\n" +
                   "}@/BRANCH@@/NODE@\n";
  }
  // Code lines whose key bytes include the inline-chains key, each in a section of its own,
  // held before a transition (which writes the held line) where nothing is pending and where a
  // state waits for its branch line: the fast scan passes over the lines that hold that key
  // alone and no inline-chains start, the rest go to the line handler.
  std::string chainKeyLines;
  const char* const keyLines[] = {
      "  if (a_ > aLimit_)\n", "L\n", "  LL();\n", "INLINE_CHAINS x\n", "xINLINE_CHAINS \n",
      "INLINE_CHAINS\n", "INLINE_CHAIN \n", "aLimit //{{{ZMT state 'Q'\n",
      "@BRANCH MARK=TB ID=8 SUM=0@{ Limit\n", "Lim VE 2\n", "L a\nL b\n"};
  for (const char* line : keyLines) {
    chainKeyLines += std::string("VE 6\n") + kPrologue + "  x();\n" + line +
                     "//{{{ZMT transition 'a'\n@BRANCH MARK=TB ID=4 SUM=1@{\n}@/BRANCH@@/NODE@\n" +
                     "//{{{ZMT state 'S'\n" + line + "//{{{ZMT transition 'b'\n" + line +
                     "@BRANCH MARK=TB ID=5 SUM=1@{\n" + line + "}@/BRANCH@@/NODE@\n";
  }
  chainKeyLines += std::string("VE 6\n") + kPrologue + "L" + std::string(10005, 'w') +
                   "\n//{{{ZMT transition 'c'\n@BRANCH MARK=TB ID=4 SUM=1@{\n}@/BRANCH@@/NODE@\n" +
                   "Limit";
  const std::string inputs[] = {
      chainKeyLines, chainKeyLines + "\n//{{{ZMT transition 'd'\nLimit",
      sectionText("VE 3\n") + sectionText("VE 4\n"),
      longSection + sectionText("VE 5\n"),
      longSection + std::string(25000, 'x') +
          "\n//{{{ZMT exit 'E'\n@BRANCH MARK=TB ID=3 SUM=0@{\n" + std::string(12000, 'y') +
          "\n}@/BRANCH@@/NODE@\n" + std::string(10005, 'z'),
  };
  struct Way { ScanMode scan; size_t buffer, memory; };
  const Way ways[] = {{ScanMode::Plain, 1 << 16, 4 << 20}, {ScanMode::Fast, 37, 300},
                      {ScanMode::Plain, 37, 300},          {ScanMode::Fast, 1, 1},
                      {ScanMode::Plain, 1, 1}};
  for (const std::string& input : inputs) {
    changeRunOptions() = RunOptions();
    const RewriteOutcome usual = Scratch(input, std::nullopt).rewrite();
    ASSERT_EQ(usual.written, 1);
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(way.scan == ScanMode::Plain ? "plain" : "fast") + ", buffer " +
                   std::to_string(way.buffer) + ", memory " + std::to_string(way.memory));
      changeRunOptions() = RunOptions{way.scan, way.buffer, way.memory};
      // The plain scan is the reference with the plain searches.
      useVectorWidth(way.scan == ScanMode::Plain ? VectorWidth::Scalar : bestVectorWidth());
      const RewriteOutcome got = Scratch(input, std::nullopt).rewrite();
      EXPECT_EQ(got.written, usual.written);
      EXPECT_EQ(got.messages, usual.messages);
      EXPECT_TRUE(got.output == usual.output);
    }
  }
  changeRunOptions() = RunOptions();
  useVectorWidth(bestVectorWidth());
}

// A section whose STATE records go at its capsule record and that outgrows its memory is read
// twice instead of written twice; an input that changes between the two readings is a file
// that cannot be read: message 11 with the reason, nothing of it placed, nothing left behind.
TEST(FileRewriter, AnInputChangedBetweenItsTwoReadingsIsOneThatCannotBeRead) {
  const std::string deferred = sectionText("VE 3\n");
  const std::string inlineSection = std::string("VE 3\n") + kPrologue +
                                    "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior\"\n"
                                    "//{{{ZMT state 'S0'\n@BRANCH MARK=TB ID=4 SUM=0@{\n";
  struct Case { const char* what; std::string input; const char* added; };
  const Case cases[] = {
      {"the same bytes written again", deferred, ""},
      {"a line added", deferred, "// more\n"},
      {"after a section placed already", inlineSection + deferred, ""},
  };
  static std::string inPath;
  static std::string added;
  static int changes;
  const size_t limit = runOptions.sectionMemoryLimit;
  changeRunOptions().sectionMemoryLimit = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scratch scratch(c.input, std::string("previous\n"));
    // The first reading ends at the end of the input: the file changes right then.
    inPath = scratch.in;
    added = c.added;
    changes = 0;
    changeFileHooks().read = [](FILE* file, void* buffer, size_t size) {
      const long n = platformFileHooks.read(file, buffer, size);
      FileIdentity reading, input;
      const bool ofInput = identityOfOpenFile(file, reading) &&
                           identityOfEntry(inPath, input) && reading == input;
      if (n == 0 && ofInput && changes++ == 0) {
        std::FILE* again = std::fopen(inPath.c_str(), "r+b");
        const std::string bytes = readFile(inPath) + added;
        std::fwrite(bytes.data(), 1, bytes.size(), again);
        std::fclose(again);
      }
      return n;
    };
    testing::internal::CaptureStderr();
    const RewriteOutcome got = scratch.rewrite();
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(got.written, 0);
    EXPECT_EQ(got.output, "previous\n");
    EXPECT_EQ(got.outNames, (std::vector<std::string>{"in.fdc", "out.fdc"}));
    const std::string message = "TarvexCov: Unable to open the file " + scratch.in + " !\n";
    EXPECT_NE(got.messages.find(message), std::string::npos) << got.messages;
    EXPECT_EQ(got.messages.find(kSummary), std::string::npos) << got.messages;
    EXPECT_NE(diagnostics.find("changed while it was read"), std::string::npos) << diagnostics;
    // Unchanged, the same input is converted, its records in place.
    changeFileHooks() = platformFileHooks;
    const RewriteOutcome clean = scratch.rewrite();
    EXPECT_EQ(clean.written, 1);
    EXPECT_NE(clean.messages.find(kSummary), std::string::npos) << clean.messages;
  }
  changeRunOptions().sectionMemoryLimit = limit;
}
