// What the conversion of one file asks of the run's output side: its messages, files opened
// with room made when descriptors run out, the hand-over of the finished output, and the
// waiting outputs that a file reading through a link or reusing a name must let go first.
// The run's placer answers in order; a file converted ahead of the files before it answers
// with a side that keeps everything until the file's turn comes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MessageQueue;

class OutputSide {
 public:
  virtual ~OutputSide() = default;

  // Every message of the file goes through this queue.
  virtual MessageQueue& messages() = 0;

  // Opens or creates `path` through `open`, making room when descriptors run out.
  virtual FILE* openWithRoom(FILE* (*open)(const std::string& path), const std::string& path) = 0;

  // Takes the complete new output: `file` holds its `size` bytes under `from`, to be moved
  // over `to`. The side owns `file` from the call on. Returns the count of earlier outputs
  // placed meanwhile.
  virtual int handOver(FILE* file, const std::string& from, const std::string& to,
                       uint64_t size) = 0;

  // Settles what has been placed by now; returns the count of outputs moved into place.
  virtual int settle() = 0;

  // Places every waiting output now (a file that reads through a link, or reuses a name that
  // a waiting output holds, reads what a run placing each file in turn reads).
  virtual void placeWaitingOutputs() = 0;

  // True when a waiting output lies under `path`.
  virtual bool holds(const std::string& path) const = 0;

  // False when no entry can lie under `path`, one of the file's own names in the output
  // folder, since none had such a name when the run began: it need not be looked up.
  virtual bool mayHold(const std::string& path) const = 0;
};
