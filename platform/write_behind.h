// Writing behind the scan: for a big output, a thread of the stream's own writes each full
// buffer to the file while the scan fills the next, so that the scan no longer waits for
// write(2). The ring of buffers is the stream's own buffer cut in a few, so writing behind
// takes no memory more. A write that fails stops the writing; the stream's thread learns of
// it at its next hand-over or when it waits for the writes, and reports it as it would a
// failure of its own write.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WriteBehind {
 public:
  struct Buffer {
    char* data = nullptr;
    size_t size = 0;
  };

  // The ring: the stream's own buffer cut in this many, each at least kSmallestBuffer: with
  // the run's section memory of 4 MiB, four of 1 MiB. A smaller buffer (a test's knob) gets
  // as many of kSmallestBuffer of the writer's own beside it, 256 KiB in all.
  static constexpr size_t kBuffers = 4;
  static constexpr size_t kSmallestBuffer = size_t{64} << 10;

  // Starts a thread that writes to `file` through the file hooks. `own` is the stream's
  // buffer: handed over whole first, then, once that write is made, in its pieces; given
  // back by ownBuffer() when the writing stops. Throws std::system_error or std::bad_alloc
  // when no thread can be had (the stream then writes by itself).
  WriteBehind(FILE* file, Buffer own);
  // Waits for the write under way, drops the buffers still queued and ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues the first `used` bytes of `full` for the file and returns a free buffer to fill
  // next, waiting while every buffer is queued or being written. With `writeback`, the
  // file's data starts on its way to the disk once they are written.
  Buffer handOver(Buffer full, size_t used, bool writeback = false);
  // Waits until every queued buffer is written (or dropped after a failure).
  void settle();
  // True once a write failed, with the errno it left in `error`; what a write threw instead
  // of returning, taken once.
  bool failed(int& error);
  std::exception_ptr takeThrown();

  Buffer ownBuffer() const { return own_; }

 private:
  struct Queued {
    Buffer buffer;
    size_t used;
    bool writeback;
  };
  void serve();

  FILE* const file_;
  const Buffer own_;
  std::vector<std::unique_ptr<char[]>> allocated_;  // for a small own buffer only
  std::vector<Buffer> pieces_;  // the ring, free once the own buffer's first write is made
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Queued> queued_;  // oldest first
  std::vector<Buffer> free_;
  bool writing_ = false;  // the thread holds a buffer out of the queue
  bool quit_ = false;
  bool failed_ = false;
  int error_ = 0;
  std::exception_ptr thrown_;
  std::thread thread_;  // started once everything above is set
};
