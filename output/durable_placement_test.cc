// Durable placement beside the scan: messages of later files wait until the outputs before
// them are placed, a failed move is told right after its own file's messages, and only
// outputs that were moved count; the folder is synced after the renames.
#include "output/durable_placement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "driver/run_outputs.h"
#include "output/diagnostics.h"
#include "output/message_output.h"
#include "output/report_file.h"
#include "platform/file_io.h"
#include "recognizer/handler_table.h"
#include "tests/support/scan_harness.h"
#include "tests/support/scratch_files.h"

namespace {

const char kSection[] =
    "VE 3\nFD 42\n@RIK\n   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n"
    "    \"Functions and exits\"=0),\n"
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'M::Cap'\n"
    "//{{{ZMT state 'S1'\n@BRANCH MARK=TB ID=5 SUM=0@{\n}@/BRANCH@@/NODE@\n";

const char kSummary[] =
    "TarvexCov: Finding\n0 Operation(s)\n1 State(s)\n-> 0 EntryAction(s)\n,-> 0 "
    "ExitAction(s)\n0 Transition(s)\n -> 0 Guard(s) \n0 ChoicePoint(s)\n";

std::atomic<bool> syncMayGoOn{true};
std::atomic<int> syncCalls{0};

// A run's queue and placer.
struct TestRun {
  ReportFile report;
  MessageQueue messages{report};
  RunOutputs outputs{messages};
};

struct Folder {
  explicit Folder(int files) {
    for (int i = 0; i < files; ++i) writeFile(in(i), kSection);
  }
  ~Folder() {
    changeFileHooks() = platformFileHooks;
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
  changeFileHooks().sync = [](FILE* file) {
    while (!syncMayGoOn) std::this_thread::yield();
    return platformFileHooks.sync(file);
  };
  // The first output cannot be moved into place.
  changeFileHooks().replace = [](const char* from, const char* to) {
    return std::string(to).find("out0") == std::string::npos && platformFileHooks.replace(from, to);
  };
  CapturedMessages captured;
  TestRun run;
  int placed = processFdcFile(scanContext, folder.in(0), folder.out(0), run.outputs);
  placed += processFdcFile(scanContext, folder.in(1), folder.out(1), run.outputs);
  // The second file is scanned while the first output waits: its summary is held back.
  EXPECT_EQ(captured.text(), kSummary);
  syncMayGoOn = true;
  placed += run.outputs.placer.finish();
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
  changeFileHooks().sync = [](FILE* file) {
    ++syncCalls;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return platformFileHooks.sync(file);
  };
  CapturedMessages captured;
  TestRun run;
  int placed = 0;
  std::string expected;
  for (int i = 0; i < kFiles; ++i) {
    run.messages.print(MessageId::Analysing, {kToolName, std::to_string(i)});
    expected += "TarvexCov: analysing " + std::to_string(i) + "\n" + kSummary;
    placed += processFdcFile(scanContext, folder.in(i), folder.out(i), run.outputs);
  }
  placed += run.outputs.placer.finish();
  EXPECT_EQ(placed, kFiles);
  EXPECT_EQ(syncCalls, kFiles);
  EXPECT_EQ(captured.text(), expected);
  EXPECT_EQ(filesIn(folder.dir).size(), 2u * kFiles);
}

namespace {
std::mutex eventsMutex;
std::vector<std::string> events;
std::atomic<bool> folderSyncMayGoOn{true};
void noteEvent(std::string event) {
  std::lock_guard<std::mutex> lock(eventsMutex);
  events.push_back(std::move(event));
}
std::vector<std::string> eventsSoFar() {
  std::lock_guard<std::mutex> lock(eventsMutex);
  return events;
}
std::string baseName(const char* path) { return std::filesystem::path(path).filename().string(); }
}  // namespace

// The renames of a group are made durable by one sync of their folder, after the renames and
// before any of those files counts as placed. Whether the two outputs form one group or two
// depends on how fast the second file is scanned; either way each sync follows its renames.
TEST(DurablePlacement, FolderIsSyncedAfterTheRenamesBeforeTheCount) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  Folder folder(2);
  events.clear();
  syncMayGoOn = false;
  folderSyncMayGoOn = false;
  changeFileHooks().sync = [](FILE* file) {
    while (!syncMayGoOn) std::this_thread::yield();
    return platformFileHooks.sync(file);
  };
  changeFileHooks().replace = [](const char* from, const char* to) {
    noteEvent("replace " + baseName(to));
    return platformFileHooks.replace(from, to);
  };
  changeFileHooks().syncFolder = [](const char* path) {
    noteEvent(std::string("sync folder ") + path);
    while (!folderSyncMayGoOn) std::this_thread::yield();
    return platformFileHooks.syncFolder(path);
  };
  CapturedMessages captured;
  TestRun run;
  int placed = processFdcFile(scanContext, folder.in(0), folder.out(0), run.outputs);
  placed += processFdcFile(scanContext, folder.in(1), folder.out(1), run.outputs);
  syncMayGoOn = true;
  const std::string folderSync = "sync folder " + folder.dir;
  while (eventsSoFar().empty() || eventsSoFar().back() != folderSync) std::this_thread::yield();
  const std::vector<std::string> firstGroup = eventsSoFar();
  ASSERT_GE(firstGroup.size(), 2u);
  EXPECT_EQ(firstGroup[0], "replace out0.fdc");
  if (firstGroup.size() == 3) {
    EXPECT_EQ(firstGroup[1], "replace out1.fdc");
  }
  EXPECT_LE(firstGroup.size(), 3u);
  // Renamed, but the folder is not synced yet: nothing counts.
  placed += run.outputs.placer.settle();
  EXPECT_EQ(placed, 0);
  folderSyncMayGoOn = true;
  placed += run.outputs.placer.finish();
  EXPECT_EQ(placed, 2);
  // A group of its own for the second output: its rename, then one more sync.
  std::vector<std::string> expected = firstGroup;
  if (firstGroup.size() == 2) expected.insert(expected.end(), {"replace out1.fdc", folderSync});
  EXPECT_EQ(eventsSoFar(), expected) << "the folder was synced more than once for a group";
}

// A folder sync that fails is told on standard error; the renames stand and count.
TEST(DurablePlacement, FailedFolderSyncIsToldAndTheFilesCount) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  Folder folder(1);
  changeFileHooks().syncFolder = [](const char*) {
    errno = EIO;
    return false;
  };
  CapturedMessages captured;
  TestRun run;
  FILE* diagnostics = std::tmpfile();
  useDiagnosticOutput(diagnostics);
  int placed = processFdcFile(scanContext, folder.in(0), folder.out(0), run.outputs);
  placed += run.outputs.placer.finish();
  useDiagnosticOutput(stderr);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(captured.text(), kSummary);
  std::rewind(diagnostics);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, diagnostics), nullptr);
  EXPECT_EQ(std::string(line), "TarvexCov: " + folder.dir + ": Input/output error\n");
  std::fclose(diagnostics);
}

namespace {
std::atomic<bool> sharedNameTouched{false};
}  // namespace

// Outputs whose names differ only in case share their temporary and working names: the
// second file's rewrite leaves the first output alone while it waits, and both are placed.
// The first output's sync waits until the shared name is touched, or a while at most.
TEST(DurablePlacement, OutputsThatShareTheirWorkingNamesAreBothPlaced) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  Folder folder(2);
  const std::string out = folder.dir + "/o";
  std::filesystem::create_directory(out);
  sharedNameTouched = false;
  changeFileHooks().remove = [](const char* path) {
    const std::string name = baseName(path);
    if (name == "x.fd_" || name == "x.fd~") sharedNameTouched = true;
    return platformFileHooks.remove(path);
  };
  changeFileHooks().sync = [](FILE* file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!sharedNameTouched && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    return platformFileHooks.sync(file);
  };
  CapturedMessages captured;
  TestRun run;
  int placed = processFdcFile(scanContext, folder.in(0), out + "/x.fdC", run.outputs);
  placed += processFdcFile(scanContext, folder.in(1), out + "/x.fdc", run.outputs);
  placed += run.outputs.placer.finish();
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(captured.text(), std::string(kSummary) + kSummary);
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"x.fdC", "x.fdc"}));
  EXPECT_EQ(readFile(out + "/x.fdC"), readFile(out + "/x.fdc"));
}

// Memory that runs out at a chosen allocation of the scan's thread: the countdown is armed
// on one thread only, so the placing thread and other tests allocate as usual.
namespace {
thread_local long allocationsUntilFailure = 0;  // 0: never fails
}  // namespace

void* operator new(std::size_t size) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The memory of this operator new is malloc's: freeing it is the match, whatever the
// compiler sees of a new expression on the other side.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
// The form the library asks for temporary buffers with: replaced too, so that every memory
// the replaced operator delete frees is malloc's (a sanitizer checks that pairing).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {
size_t openDescriptors() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}
}  // namespace

// Memory runs out at each allocation of two files' rewrites in turn, the hand-over of their
// outputs included: whatever it hit, no temporary or working file stays in the folder, no
// descriptor stays open, and each output is the complete new one or absent.
TEST(DurablePlacement, OutOfMemoryAnywhereLeavesNoFileOrDescriptor) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count";
  Folder folder(2);
  const size_t descriptorsBefore = openDescriptors();
  bool ranOut = true;
  for (long failAt = 1; ranOut && failAt < 20000; ++failAt) {
    startScan(MarkerDialect::ElementMarkers, ScanState::Header);
    std::filesystem::remove(folder.out(0));
    std::filesystem::remove(folder.out(1));
    {
      CapturedMessages captured;
      TestRun run;
      allocationsUntilFailure = failAt;
      try {
        processFdcFile(scanContext, folder.in(0), folder.out(0), run.outputs);
        processFdcFile(scanContext, folder.in(1), folder.out(1), run.outputs);
        ranOut = false;
      } catch (const std::bad_alloc&) {
      }
      allocationsUntilFailure = 0;
      run.outputs.placer.finish();
    }
    for (const std::string& name : filesIn(folder.dir)) {
      const char last = name.back();
      EXPECT_TRUE(last != '_' && last != '~') << name << " left, failing allocation " << failAt;
      if (name.rfind("out", 0) == 0) {
        EXPECT_EQ(readFile(folder.dir + "/" + name).substr(0, 22), "VE 3 Tarvex 6.5.341.0\n")
            << name << ", failing allocation " << failAt;
      }
    }
    ASSERT_EQ(openDescriptors(), descriptorsBefore) << "failing allocation " << failAt;
  }
  EXPECT_FALSE(ranOut) << "the rewrites never ended";
}

// Several producers at once, each with its own scan and buffers: every output is placed and
// counted once, every message is shown whole, and nothing is left beside the outputs.
TEST(DurablePlacement, SeveralProducersHandOverAtOnce) {
  constexpr int kThreads = 4, kFilesEach = 12;
  Folder folder(kThreads * kFilesEach);
  CapturedMessages captured;
  TestRun run;
  run.outputs.placer.syncWith(3);
  std::atomic<int> placed{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      ScanContext scan;
      scan.dialect = MarkerDialect::ElementMarkers;
      scan.generatorVersion = "6.5.341.0";
      scan.handlers = scanHandlers(ScanMode::Fast);
      OutputMemory memory;
      for (int i = t * kFilesEach; i < (t + 1) * kFilesEach; ++i)
        placed += processFdcFile(scan, folder.in(i), folder.out(i), run.outputs.placer, memory);
    });
  }
  for (std::thread& producer : producers) producer.join();
  placed += run.outputs.placer.finish();
  EXPECT_EQ(placed, kThreads * kFilesEach);
  std::string text = captured.text();
  int summaries = 0;
  for (size_t at = text.find(kSummary); at != std::string::npos; at = text.find(kSummary, at + 1))
    ++summaries;
  EXPECT_EQ(summaries, kThreads * kFilesEach);
  EXPECT_EQ(text.size(), summaries * std::string(kSummary).size());
  EXPECT_EQ(filesIn(folder.dir).size(), 2u * kThreads * kFilesEach) << "a working file was left";
}
