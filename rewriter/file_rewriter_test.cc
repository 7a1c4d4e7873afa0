// The file rewriter: header lines, the FD number of an existing output, the deferred STATE
// records, and placing sections so that a failure never costs the previous output.
#include "rewriter/file_rewriter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/message_output.h"
#include "rewriter/fdc_records.h"
#include "tests/support/scan_harness.h"

namespace fs = std::filesystem;

namespace {

std::string makeScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "tarvexcov-test-XXXXXX").string();
  return mkdtemp(pattern.data());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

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
  for (const Case& c : cases) {
    fs::remove(path);
    if (c.content) writeFile(path, *c.content);
    EXPECT_EQ(readFdNumber(path), c.number) << c.content.value_or("(no file)");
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
      scanContext.stateListLength = 2;
    }
    FILE* source = fmemopen(const_cast<char*>(c.temp.data()), c.temp.size(), "rb");
    LineReader reader;
    startReading(reader, source);
    MemoryOutput out;
    openMemoryOutput(out);
    insertStateRecords(reader, out.stream);
    EXPECT_EQ(memoryText(out), c.expected);
    closeMemoryOutput(out);
    std::fclose(source);
  }
}

// Each placing failure, made real or injected through the file hooks: the message names the
// output, the file is not updated, the previous output stays, and no working file is left.
TEST(FileRewriter, PlacingFailuresKeepThePreviousOutput) {
  // A failure found while a section is placed is told before its summary; one found when
  // the assembled output is moved into place, after it.
  struct Fault {
    const char* what;
    bool toldAfterSummary;
    void (*inject)();
  };
  static int writes;
  const Fault faults[] = {
      {"a write fails", false, [] {
         writes = 0;
         fileHooks.write = [](FILE* f, const void* d, size_t n) {
           return ++writes < 5 && platformFileHooks.write(f, d, n);
         };
       }},
      {"the flush fails", false, [] { fileHooks.flush = [](FILE*) { return false; }; }},
      {"the sync fails", true, [] { fileHooks.sync = [](FILE*) { return false; }; }},
      {"the close fails", true, [] {
         fileHooks.close = [](FILE* f) {
           platformFileHooks.close(f);
           return false;
         };
       }},
      {"the final move fails", true, [] { fileHooks.replace = [](const char*, const char*) { return false; }; }},
      {"no working file can be made", false, [] {
         fileHooks.open = [](const char* path, const char* mode) -> FILE* {
           return std::string(mode) == "wbx" ? nullptr : platformFileHooks.open(path, mode);
         };
       }},
  };
  for (const Fault& fault : faults) {
    const std::string dir = makeScratchDir();
    writeFile(dir + "/in.fdc", sectionText("VE 3\n"));
    writeFile(dir + "/out.fdc", "previous output\n");
    startScan(MarkerDialect::ElementMarkers, ScanState::Header);
    CapturedMessages captured;
    fault.inject();
    const int written = processFdcFile(dir + "/in.fdc", dir + "/out.fdc");
    fileHooks = platformFileHooks;
    EXPECT_EQ(written, 0) << fault.what;
    const std::string failure = "TarvexCov: Unable to create the file " + dir + "/out.fdc !\n";
    const std::string messages = captured.text();
    EXPECT_EQ(messages, fault.toldAfterSummary ? kSummary + failure : failure + kSummary)
        << fault.what;
    EXPECT_EQ(readFile(dir + "/out.fdc"), "previous output\n") << fault.what;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.fdc", "out.fdc"})) << fault.what;
    fs::remove_all(dir);
  }
}

TEST(FileRewriter, ReadErrorLeavesThePreviousOutput) {
  const std::string dir = makeScratchDir();
  writeFile(dir + "/in.fdc", sectionText("VE 3\n"));
  writeFile(dir + "/out.fdc", "previous output\n");
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  CapturedMessages captured;
  // The input delivers its first 40 bytes, then fails.
  static FILE* input;
  static int reads;
  input = nullptr;
  reads = 0;
  fileHooks.open = [](const char* path, const char* mode) {
    FILE* file = platformFileHooks.open(path, mode);
    if (std::string(path).find("in.fdc") != std::string::npos) input = file;
    return file;
  };
  fileHooks.read = [](FILE* f, void* b, size_t n) -> long {
    if (f != input) return platformFileHooks.read(f, b, n);
    return ++reads == 2 ? -1 : platformFileHooks.read(f, b, n > 40 ? 40 : n);
  };
  EXPECT_EQ(processFdcFile(dir + "/in.fdc", dir + "/out.fdc"), 0);
  fileHooks = platformFileHooks;
  EXPECT_EQ(captured.text(), "TarvexCov: Unable to open the file " + dir + "/in.fdc !\n");
  EXPECT_EQ(readFile(dir + "/out.fdc"), "previous output\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.fdc", "out.fdc"}));
  fs::remove_all(dir);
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
  std::string converted3 = kConverted;
  converted3.replace(0, 4, "VE 3");
  struct Case { std::string input, previous, expected; int written; };
  const Case cases[] = {
      {sectionText("VE 3\n") + inlineSection, "old\n", kConverted + inlineConverted, 1},
      {inlineSection + sectionText("VE 3\n"), "old\n", inlineConverted + kConverted, 1},
      {inlineSection, "old\n", inlineConverted, 1},
      {sectionText("VE 3\n") + "VE 4\nFD 41\n@RIK\n" + inlineSection, "FD 41\n", kConverted, 1},
      {"VE 3\nFD 42\n" + inlineSection, "FD 42\n", "FD 42\n", 0},
  };
  for (const Case& c : cases) {
    const std::string dir = makeScratchDir();
    writeFile(dir + "/in.fdc", c.input);
    writeFile(dir + "/out.fdc", c.previous);
    startScan(MarkerDialect::ElementMarkers, ScanState::Header);
    CapturedMessages captured;
    EXPECT_EQ(processFdcFile(dir + "/in.fdc", dir + "/out.fdc"), c.written) << c.input;
    EXPECT_EQ(readFile(dir + "/out.fdc"), c.expected) << c.input;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"in.fdc", "out.fdc"}));
    EXPECT_EQ(readFile(dir + "/in.fdc"), c.input);
    fs::remove_all(dir);
  }
}

// Writing to the disk starts early only for a file that becomes the output: the temporary
// file of a section moved into place as it is, and never one that is copied and deleted.
TEST(FileRewriter, EarlyWritebackOnlyForTheFileThatBecomesTheOutput) {
  std::string longBranch = "//{{{ZMT transition 't'\n@BRANCH MARK=TB ID=6 SUM=1@{\n";
  for (int i = 0; i < 40000; ++i)
    longBranch += "    value_ = value_ + 1; // copied to the output\n";
  longBranch += "}@/BRANCH@@/NODE@\n";
  const std::string behavior = "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior\"\n";
  const std::string state = "//{{{ZMT state 'S1'\n@BRANCH MARK=TB ID=5 SUM=0@{\n";
  struct Case { const char* what; std::string input; bool tempEarly; };
  const Case cases[] = {
      {"inline STATE records", std::string("VE 3\n") + kPrologue + behavior + state + longBranch,
       true},
      {"deferred STATE records", std::string("VE 3\n") + kPrologue + state + longBranch, false},
  };
  static std::vector<std::string> opened;  // path of each stream, by the order of opening
  static std::vector<FILE*> streams;
  static std::vector<std::string> early;   // the paths written early
  for (const Case& c : cases) {
    opened.clear();
    streams.clear();
    early.clear();
    const std::string dir = makeScratchDir();
    writeFile(dir + "/in.fdc", c.input);
    startScan(MarkerDialect::ElementMarkers, ScanState::Header);
    CapturedMessages captured;
    fileHooks.open = [](const char* path, const char* mode) {
      FILE* file = platformFileHooks.open(path, mode);
      opened.push_back(path);
      streams.push_back(file);
      return file;
    };
    fileHooks.startWriteback = [](FILE* file) {
      for (size_t i = streams.size(); i-- > 0;)
        if (streams[i] == file) {
          early.push_back(opened[i]);
          break;
        }
    };
    EXPECT_EQ(processFdcFile(dir + "/in.fdc", dir + "/out.fdc"), 1) << c.what;
    fileHooks = platformFileHooks;
    const size_t onTemp = std::count(early.begin(), early.end(), dir + "/out.fd_");
    EXPECT_EQ(onTemp > 0, c.tempEarly) << c.what;
    EXPECT_EQ(onTemp, early.size()) << c.what << ": only the temporary file is written early";
    EXPECT_EQ(readFile(dir + "/out.fdc").size() > 40000u * 40, true) << c.what;
    fs::remove_all(dir);
  }
}
