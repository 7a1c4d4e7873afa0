// Durable placement beside the scan: messages of later files wait until the outputs before
// them are placed, a failed move is told right after its own file's messages, and only
// outputs that were moved count.
#include "rewriter/durable_placement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "driver/message_output.h"
#include "platform/file_io.h"
#include "rewriter/file_rewriter.h"
#include "tests/support/scan_harness.h"
#include "tests/support/scratch_files.h"

namespace {

const char kSection[] =
    "VE 3\nFD 42\n@RIK\n   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n    \"Functions and exits\"=0),\n"
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'M::Cap'\n"
    "//{{{ZMT state 'S1'\n@BRANCH MARK=TB ID=5 SUM=0@{\n}@/BRANCH@@/NODE@\n";

const char kSummary[] =
    "TarvexCov: Finding\n0 Operation(s)\n1 State(s)\n-> 0 EntryAction(s)\n,-> 0 "
    "ExitAction(s)\n0 Transition(s)\n -> 0 Guard(s) \n0 ChoicePoint(s)\n";

std::atomic<bool> syncMayGoOn{true};
std::atomic<int> syncCalls{0};

struct Folder {
  explicit Folder(int files) {
    for (int i = 0; i < files; ++i) writeFile(in(i), kSection);
  }
  ~Folder() {
    fileHooks = platformFileHooks;
    std::filesystem::remove_all(dir);
  }
  std::string in(int i) const { return dir + "/in" + std::to_string(i) + ".fdc"; }
  std::string out(int i) const { return dir + "/out" + std::to_string(i) + ".fdc"; }
  const std::string dir = makeScratchDir();
};

}  // namespace

TEST(DurablePlacement, LaterMessagesWaitForTheOutputsBeforeThem) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  Folder folder(2);
  syncMayGoOn = false;
  fileHooks.sync = [](FILE* file) {
    while (!syncMayGoOn) std::this_thread::yield();
    return platformFileHooks.sync(file);
  };
  // The first output cannot be moved into place.
  fileHooks.replace = [](const char* from, const char* to) {
    return std::string(to).find("out0") == std::string::npos && platformFileHooks.replace(from, to);
  };
  CapturedMessages captured;
  int placed = processFdcFile(folder.in(0), folder.out(0));
  placed += processFdcFile(folder.in(1), folder.out(1));
  // The second file is scanned while the first output waits: its summary is held back.
  EXPECT_EQ(captured.text(), kSummary);
  syncMayGoOn = true;
  placed += finishPlacements();
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(captured.text(), std::string(kSummary) + "TarvexCov: Unable to create the file " +
                                 folder.out(0) + " !\n" + kSummary);
  EXPECT_FALSE(std::filesystem::exists(folder.out(0)));
  EXPECT_EQ(readFile(folder.out(1)).substr(0, 22), "VE 3 Tarvex 6.5.341.0\n");
  EXPECT_EQ(filesIn(folder.dir).size(), 3u) << "a working file was left";
}

// More files than may wait at once: the scan waits for room, every output is placed in
// order, and every message is told once, in order.
TEST(DurablePlacement, ManyFilesWaitForRoomAndKeepTheirOrder) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  constexpr int kFiles = 150;
  Folder folder(kFiles);
  syncCalls = 0;
  fileHooks.sync = [](FILE* file) {
    ++syncCalls;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return platformFileHooks.sync(file);
  };
  CapturedMessages captured;
  int placed = 0;
  std::string expected;
  for (int i = 0; i < kFiles; ++i) {
    printMessage(MessageId::Analysing, {kToolName, std::to_string(i)});
    expected += "TarvexCov: analysing " + std::to_string(i) + "\n" + kSummary;
    placed += processFdcFile(folder.in(i), folder.out(i));
  }
  placed += finishPlacements();
  EXPECT_EQ(placed, kFiles);
  EXPECT_EQ(syncCalls, kFiles);
  EXPECT_EQ(captured.text(), expected);
  EXPECT_EQ(filesIn(folder.dir).size(), 2u * kFiles);
}
