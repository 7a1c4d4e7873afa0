// Writes behind the scan: a thread of a stream's own writes one full buffer while the scan
// fills the stream's other buffer, so that copying the bytes into the system's cache no longer
// stands between two buffers of the scan. A write that fails is kept until the stream takes
// it up, at its next hand-over or flush, which then fails as a write on the scan's thread
// would have.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

class WriteBehind {
 public:
  // Starts the thread. Throws std::system_error when no thread can be had (the stream then
  // writes by itself).
  WriteBehind();
  // Waits for a write under way.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts writing `size` bytes at `data` to `file` through the file hooks; the bytes and the
  // stream are the thread's until `wait` returns. Only one write is under way at a time.
  void start(FILE* file, const char* data, size_t size);

  // Waits for the write under way, if any; false when it failed, with `error` set to its
  // errno (0 where the call set none).
  bool wait(int& error);

 private:
  void serve();

  std::mutex lock_;
  std::condition_variable changed_;
  FILE* file_ = nullptr;
  const char* data_ = nullptr;
  size_t size_ = 0;
  bool writing_ = false;  // a write is asked for or under way
  bool failed_ = false;   // the last write failed and was not taken up yet
  int error_ = 0;
  bool quit_ = false;
  std::thread thread_;  // last: it starts once everything above is set
};

// Whether writes may go behind: only with the platform's own write, so that a test's hooks
// are always called on the thread that set them.
bool mayWriteBehind();
