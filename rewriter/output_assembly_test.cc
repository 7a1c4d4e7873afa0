// Sections placed into the new output by writes behind the scan: a write that fails there
// fails the output as a failing write of the scan's own thread does, whichever of those
// writes it is.
#include "rewriter/output_assembly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/run_options.h"
#include "tests/support/file_rewrite.h"
#include "tests/support/scratch_files.h"

namespace fs = std::filesystem;

namespace {

const char kPrologue[] =
    "FD 42\n@RIK\n   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n    \"Functions and exits\"=0),\n"
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'M::Cap'\n";

// A section whose STATE records all go at its capsule record: `states` of them, each with a
// transition; for 12,000 a megabyte of records, several times the buffer they are written
// through, and about as much of the section's own.
std::string deferredSection(int states) {
  std::string text = std::string("VE 3\n") + kPrologue;
  for (int i = 1; i <= states; ++i) {
    const std::string n = std::to_string(i);
    text += "//{{{ZMT state 'S" + n + "'\n@BRANCH MARK=TB ID=" + n + " SUM=0@{\n" +
            "//{{{ZMT transition 't" + n + "'\n@BRANCH MARK=TB ID=" + n + "0 SUM=1@{\n" +
            "  step(" + n + ");\n}@/BRANCH@@/NODE@\n";
  }
  return text;
}

// A small section with its one STATE record inline.
const std::string kInlineSection = std::string("VE 3\n") + kPrologue +
                                   "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior\"\n"
                                   "//{{{ZMT state 'S0'\n@BRANCH MARK=TB ID=4 SUM=0@{\n";

// The writes of the output's files made on a thread other than the scan's (the test's own),
// and which of them fails with "no space left".
std::thread::id scanThread;
std::atomic<int> writesBehind{0};
int failingWrite = 0;

bool countWritesBehind(FILE* file, const void* data, size_t size) {
  if (std::this_thread::get_id() != scanThread && ++writesBehind == failingWrite) {
    errno = ENOSPC;
    return false;
  }
  return platformFileHooks.write(file, data, size);
}

struct Outcome {
  RewriteOutcome rewrite;
  std::string diagnostics;
};

Outcome rewriteCountingWrites(const std::string& in, const std::string& out, int failAt) {
  scanThread = std::this_thread::get_id();
  writesBehind = 0;
  failingWrite = failAt;
  writeFile(out, "previous\n");
  changeFileHooks().write = countWritesBehind;
  testing::internal::CaptureStderr();
  Outcome got;
  got.rewrite = rewriteFile(in, out);
  got.diagnostics = testing::internal::GetCapturedStderr();
  return got;
}

}  // namespace

// Three shapes, each with its last section's records written behind the scan: read again into
// its temporary file, read again and appended to the working file, appended to it from memory.
// The first, a middle and the last write behind fail in turn: the file gets the message and
// the reason it gets when the scan's own write fails, before the section's summary, as the
// scan would have printed them; the previous output stays and nothing else is left.
TEST(OutputAssembly, AWriteFailingBehindTheScanFailsTheOutputAsTheScansOwnWriteDoes) {
  struct Case {
    const char* what;
    std::string input;
    size_t sectionMemory;
    bool intoWorkingFile;
  };
  const Case cases[] = {
      {"read again into the temporary file", deferredSection(12000), 16 << 10, false},
      {"read again into the working file", kInlineSection + deferredSection(12000), 16 << 10,
       true},
      {"appended from memory", kInlineSection + deferredSection(12000), 4 << 20, true},
  };
  const size_t limit = runOptions.sectionMemoryLimit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    changeRunOptions().sectionMemoryLimit = c.sectionMemory;
    const std::string dir = makeScratchDir();
    const std::string in = dir + "/in.fdc";
    const std::string out = dir + "/out.fdc";
    writeFile(in, c.input);
    const Outcome clean = rewriteCountingWrites(in, out, 0);
    ASSERT_EQ(clean.rewrite.written, 1);
    const int behind = writesBehind;
    ASSERT_GT(behind, 2) << "no write behind the scan";
    // The message goes before the failed section's summary, the last one.
    const std::string message = "TarvexCov: Unable to create the file " + out + " !\n";
    std::string expected = clean.rewrite.messages;
    expected.insert(expected.rfind("TarvexCov: Finding"), message);
    const std::string reason = "TarvexCov: " +
                               (c.intoWorkingFile ? workingPathFor(out) : temporaryPathFor(out)) +
                               ": No space left on device\n";
    for (const int failAt : {1, behind / 2, behind}) {
      SCOPED_TRACE("write behind " + std::to_string(failAt) + " of " + std::to_string(behind));
      const Outcome got = rewriteCountingWrites(in, out, failAt);
      EXPECT_EQ(got.rewrite.written, 0);
      EXPECT_EQ(got.rewrite.messages, expected);
      EXPECT_EQ(got.diagnostics, reason);
      EXPECT_EQ(got.rewrite.output, "previous\n");
      EXPECT_EQ(got.rewrite.outNames, (std::vector<std::string>{"in.fdc", "out.fdc"}));
    }
    fs::remove_all(dir);
  }
  changeRunOptions().sectionMemoryLimit = limit;
}
