// Reading ahead of the scan: for a long input, a thread of the reader's own reads the next
// buffer while the scan works through the current one, so that copying the bytes out of the
// system's cache no longer stands between two buffers of the scan.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

class ReadAhead {
 public:
  // Starts reading `file` ahead, `size` bytes at a time. Throws std::system_error when no
  // thread can be had (the caller then reads by itself).
  ReadAhead(FILE* file, size_t size);
  // Waits for a read under way; the file is then the caller's again, where it stands.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Waits for the buffer read ahead, gives it in `buffer` (of `size` bytes) in exchange for
  // the one passed in, and starts reading the next into that. Returns the count read, 0 at
  // the end of the file, -1 after a read error (with errno set as the read set it).
  long take(std::unique_ptr<char[]>& buffer);

 private:
  void serve();

  FILE* const file_;
  const size_t size_;
  std::unique_ptr<char[]> next_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool reading_ = true;  // a read into next_ is asked for or under way
  bool quit_ = false;
  long result_ = 0;
  int error_ = 0;  // errno of a read that failed
  std::thread thread_;  // last: it starts once everything above is set
};
