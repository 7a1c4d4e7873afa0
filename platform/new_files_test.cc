// Files the tool creates: whatever holds the name is removed first only where the folder is
// the run's alone; elsewhere the name stays the other program's and the creation fails. The
// names held are what an end at once removes: created files until they are let go, never
// a name the tool found taken. The report follows the same rule in its folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "output/message_queue.h"
#include "output/report_file.h"
#include "platform/platform.h"
#include "output/durable_placement.h"
#include "tests/support/scratch_files.h"

namespace {

struct Scratch {
  ~Scratch() {
    // The tests after this one, in the same process, create files as a run does.
    startCreatingAgain();
    setLeftoverRemoval(true, true);
    std::filesystem::remove_all(dir);
  }
  std::string path(const char* name) const { return dir + "/" + name; }
  const std::string dir = makeScratchDir();
};

TEST(NewFiles, ATakenNameIsRemovedOnlyWhereTheFolderIsTheRunsAlone) {
  struct Case {
    bool removable;
    bool created;
    const char* left;  // what the name holds afterwards
  };
  const Case cases[] = {{true, true, "new"}, {false, false, "another run's"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removable ? "folder held" : "folder not held");
    Scratch scratch;
    const std::string name = scratch.path("Door.fd_");
    writeFile(name, "another run's");
    setLeftoverRemoval(true, c.removable);
    FILE* file = createTemporaryFile(name);
    EXPECT_EQ(file != nullptr, c.created);
    if (file == nullptr) {
      EXPECT_EQ(errno, EEXIST);
    } else {
      std::fputs("new", file);
      std::fclose(file);
      releaseHeldName(name);
    }
    EXPECT_EQ(readFile(name), c.left);
  }
}

TEST(NewFiles, AnEndAtOnceRemovesTheHeldNamesOnly) {
  Scratch scratch;
  const std::string held = scratch.path("Door.fd~");
  const std::string letGo = scratch.path("Lamp.fd~");
  const std::string taken = scratch.path("Fan.fd~");
  writeFile(taken, "another run's");
  setLeftoverRemoval(true, false);
  FILE* a = createWorkingFile(held);
  FILE* b = createWorkingFile(letGo);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(createWorkingFile(taken), nullptr);
  std::fclose(a);
  std::fclose(b);
  releaseHeldName(letGo);
  removeHeldNames();
  EXPECT_EQ(filesIn(scratch.dir), (std::vector<std::string>{"Fan.fd~", "Lamp.fd~"}));
  EXPECT_EQ(readFile(taken), "another run's");
}

// A report whose working name another run holds is not made; the other run's file stays, and
// so does a final report. Where the folder is the run's alone, a leftover goes and the report
// takes its final name, its working name then free.
TEST(NewFiles, TheReportsWorkingNameFollowsTheSameRule) {
  for (const bool removable : {true, false}) {
    SCOPED_TRACE(removable ? "folder held" : "folder not held");
    Scratch scratch;
    writeFile(scratch.path("tvxcovsync.cov"), "another run's");
    setLeftoverRemoval(removable, true);
    ReportFile report;
    MessageQueue messages(report);
    DurablePlacer placer(messages);
    report.open(scratch.dir, placer);
    EXPECT_EQ(report.isOpen(), removable);
    report.write("summary");
    report.close();
    if (removable) {
      EXPECT_EQ(filesIn(scratch.dir), std::vector<std::string>{"tvxcovstat.cov"});
      EXPECT_EQ(readFile(scratch.path("tvxcovstat.cov")), "summary");
    } else {
      EXPECT_EQ(filesIn(scratch.dir), std::vector<std::string>{"tvxcovsync.cov"});
      EXPECT_EQ(readFile(scratch.path("tvxcovsync.cov")), "another run's");
    }
  }
}

// Another run creates its report under the working name as soon as this run's report has
// moved away from it: that file is the other run's and stays.
bool renameThenAnotherRunCreates(const char* from, const char* to) {
  const bool moved = platformFileHooks.renameNoReplace(from, to);
  writeFile(from, "another run's");
  return moved;
}

TEST(NewFiles, TheWorkingNameFreedByTheReportsMoveIsLeftAlone) {
  Scratch scratch;
  ReportFile report;
  MessageQueue messages(report);
  DurablePlacer placer(messages);
  report.open(scratch.dir, placer);
  report.write("summary");
  changeFileHooks().renameNoReplace = renameThenAnotherRunCreates;
  report.close();
  changeFileHooks() = platformFileHooks;
  EXPECT_EQ(readFile(scratch.path("tvxcovstat.cov")), "summary");
  EXPECT_EQ(readFile(scratch.path("tvxcovsync.cov")), "another run's");
}

// A second interrupt that comes while the run removes a file of its own ends the process
// before the removal is made: the name must still be held then, so that the end at once
// removes the file. (Where another run may create a file under the name, the name is let go
// first instead, and such an end leaves the file: see the moves above.)
bool endAtOnceInsteadOfRemoving(const char*) {
  removeHeldNames();
  return false;
}

TEST(NewFiles, AnEndAtOnceWhileTheRunRemovesItsOwnFileStillRemovesIt) {
  Scratch scratch;
  const std::string working = scratch.path("Door.fd~");
  FILE* file = createWorkingFile(working);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  ReportFile report;
  MessageQueue messages(report);
  DurablePlacer placer(messages);
  report.open(scratch.dir, placer);
  ASSERT_TRUE(report.isOpen());
  changeFileHooks().remove = endAtOnceInsteadOfRemoving;
  removeCreatedFile(working, CreatedIn::OutputFolder);
  report.discard();
  changeFileHooks() = platformFileHooks;
  EXPECT_EQ(filesIn(scratch.dir), std::vector<std::string>{});
}

// An end at once may read the held names on one thread while others go on creating files: the
// names it copies are let go and their slots taken again by later creations, which write the
// new names there. Nothing orders such a copy before such a write but the slots' own
// protocol; the thread sanitizer tells a name copied with plain loads by a data race here.
TEST(NewFiles, AnEndAtOnceReadsTheHeldNamesWhileOtherThreadsTakeTheirSlots) {
  Scratch scratch;
  const std::string held = scratch.path("Door.fd~");
  FILE* file = createWorkingFile(held);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // Only a relaxed flag tells that the end is over: it orders nothing, as between a signal
  // handler and the other threads of a process.
  std::atomic<bool> ended{false};
  std::thread end([&ended] {
    removeHeldNames();
    ended.store(true, std::memory_order_relaxed);
  });
  while (!ended.load(std::memory_order_relaxed)) std::this_thread::yield();
  releaseHeldName(held);
  // Every slot is taken in turn by a creation, refused now that the run ends.
  const std::string later = scratch.path("Lamp.fd~");
  for (int i = 0; i < 400; ++i) {
    errno = 0;
    EXPECT_EQ(createWorkingFile(later), nullptr);
    EXPECT_EQ(errno, EINTR);
  }
  end.join();
  EXPECT_EQ(filesIn(scratch.dir), std::vector<std::string>{});
}


}  // namespace
