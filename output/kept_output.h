// The output side of a file converted ahead of its turn, while the files before it are still
// being converted: it shows and places nothing. Its messages are captured, its finished
// output is kept open under its temporary or working name, and whatever would make the file
// depend on the run's placer or on the files around it (descriptors run out, a waiting output
// to let go, an input grown past its share of memory since its worker took it) gives the file
// up, to be converted in its turn. Which files may be converted ahead at all is the rule of
// output/ahead_rule.h, which the worker asks before it takes a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "output/message_queue.h"
#include "output/report_file.h"
#include "output/output_side.h"

// Thrown where a file converted ahead cannot go on: it is converted again in its turn.
struct ConvertInTurn {};

class KeptOutput : public OutputSide {
 public:
  // The messages a file converted ahead may keep; one that prints more (a file of very many
  // sections) is given up and converted in its turn, its messages shown as they come.
  static constexpr size_t kMostCapturedBytes = size_t{64} << 10;

  // `inPath` is the input of the file; one found larger than `mostInputBytes` (the memory set
  // aside for it) is given up.
  KeptOutput(const std::string& inPath, uint64_t mostInputBytes);
  // A kept output that was never handed on is discarded.
  ~KeptOutput() override { discard(); }
  KeptOutput(const KeptOutput&) = delete;
  KeptOutput& operator=(const KeptOutput&) = delete;

  MessageQueue& messages() override { return messages_; }
  FILE* openWithRoom(FILE* (*open)(const std::string& path), const std::string& path) override;
  int handOver(FILE* file, const std::string& from, const std::string& to,
               uint64_t size) override;
  int settle() override { return 0; }
  void placeWaitingOutputs() override { throw ConvertInTurn(); }
  bool holds(const std::string&) const override { return false; }

  // In the file's turn: the kept output goes to the run's placer; returns what its
  // hand-over returns (0 when the file left no output to place).
  int handOnTo(OutputSide& placer);

  // Closes and removes the kept output, if it is still ours.
  void discard();

 private:
  ReportFile noReport_;  // never opened: the run's report takes the captured copy
  MessageQueue messages_;
  std::string inPath_;
  uint64_t mostInputBytes_;
  FILE* file_ = nullptr;
  std::string from_;
  std::string to_;
  uint64_t size_ = 0;
};
