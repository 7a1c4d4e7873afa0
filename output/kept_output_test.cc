// The side of a file converted ahead: what gives the file up to its turn, and its finished
// output kept under its own name until the turn hands it on, or removed.
#include "output/kept_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/platform.h"
#include "tests/support/scratch_files.h"

namespace fs = std::filesystem;

namespace {

// The run's side in the file's turn, as far as the kept output meets it: what it was handed.
class HandedOnTo : public OutputSide {
 public:
  MessageQueue& messages() override { return queue_; }
  FILE* openWithRoom(FILE* (*open)(const std::string&), const std::string& path) override {
    return open(path);
  }
  int handOver(FILE* file, const std::string& from, const std::string& to,
               uint64_t size) override {
    std::fclose(file);
    handed.push_back(from + " -> " + to + " " + std::to_string(size));
    return 3;
  }
  int settle() override { return 0; }
  void placeWaitingOutputs() override {}
  bool holds(const std::string&) const override { return false; }
  std::vector<std::string> handed;

 private:
  ReportFile none_;
  MessageQueue queue_{none_};
};

}  // namespace

// An input larger than the memory set aside for it is given up as it is opened, and closed;
// one of just that size is converted ahead.
TEST(KeptOutput, InputLargerThanItsShareIsGivenUp) {
  const std::string dir = makeScratchDir();
  const std::string in = dir + "/a.fdc";
  writeFile(in, std::string(1000, 'x'));
  for (const uint64_t share : {uint64_t{1000}, uint64_t{999}}) {
    SCOPED_TRACE(share);
    KeptOutput kept(in, share);
    if (share == 1000) {
      FILE* file = kept.openWithRoom(openInputFile, in);
      ASSERT_NE(file, nullptr);
      std::fclose(file);
    } else {
      EXPECT_THROW(kept.openWithRoom(openInputFile, in), ConvertInTurn);
    }
  }
  fs::remove_all(dir);
}

// Whatever would tie the file to the run's placer or to the files around it gives it up:
// descriptors run out (room is made only in turn, by placing what waits), or waiting outputs
// to place. Any other failure to open is the file's own, told as in its turn.
TEST(KeptOutput, WhatDependsOnTheFilesAroundItGivesItUp) {
  KeptOutput kept("in/a.fdc", 1000);
  static int error;
  FILE* (*const failing)(const std::string&) = [](const std::string&) -> FILE* {
    errno = error;
    return nullptr;
  };
  for (const int cause : {EMFILE, ENFILE}) {
    error = cause;
    EXPECT_THROW(kept.openWithRoom(failing, "out/a.fd_"), ConvertInTurn) << cause;
  }
  error = EACCES;
  EXPECT_EQ(kept.openWithRoom(failing, "out/a.fd_"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_THROW(kept.placeWaitingOutputs(), ConvertInTurn);
  EXPECT_FALSE(kept.holds("out/a.fd_"));
  EXPECT_EQ(kept.settle(), 0);
}

// The finished output stays under its temporary name, placed by nobody, until the turn hands
// it on; a kept output never handed on is removed with it.
TEST(KeptOutput, FinishedOutputIsHandedOnInTurnOrRemoved) {
  const std::string dir = makeScratchDir();
  const std::string temporary = dir + "/a.fd_";
  const std::string final = dir + "/a.fdc";
  for (const bool handedOn : {true, false}) {
    SCOPED_TRACE(handedOn ? "handed on" : "discarded");
    HandedOnTo run;
    {
      KeptOutput kept(dir + "/in.fdc", 1000);
      EXPECT_EQ(kept.handOnTo(run), 0) << "nothing kept yet";
      FILE* file = kept.openWithRoom(createTemporaryFile, temporary);
      ASSERT_NE(file, nullptr);
      std::fputs("output", file);
      EXPECT_EQ(kept.handOver(file, temporary, final, 6), 0);
      EXPECT_TRUE(fs::exists(temporary));
      EXPECT_FALSE(fs::exists(final));
      if (handedOn) {
        EXPECT_EQ(kept.handOnTo(run), 3);
      }
    }
    EXPECT_EQ(fs::exists(temporary), handedOn);
    EXPECT_EQ(run.handed.size(), handedOn ? 1u : 0u);
    if (handedOn) {
      EXPECT_EQ(run.handed[0], temporary + " -> " + final + " 6");
    }
    fs::remove(temporary);
  }
  fs::remove_all(dir);
}
