// The read-ahead thread: one read at a time into the spare buffer, handed over under a lock.
#include "rewriter/read_ahead.h"

#include <cerrno>

#include "platform/platform.h"
#include "platform/stdio_calls.h"

ReadAhead::ReadAhead(FILE* file, size_t size)
    : file_(file), size_(size), next_(new char[size]), thread_(&ReadAhead::serve, this) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

long ReadAhead::take(std::unique_ptr<char[]>& buffer) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !reading_; });
  const long n = result_;
  // Past the end or an error there is nothing more to read. The error's number is the
  // reader thread's, and goes to the caller's thread with it, for the message that names it.
  if (n < 0) errno = error_;
  if (n <= 0) return n;
  buffer.swap(next_);
  reading_ = true;
  hold.unlock();
  changed_.notify_all();
  return n;
}

void ReadAhead::serve() {
  keepInterruptsFromThisThread();
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return reading_ || quit_; });
    if (quit_) return;
    char* const into = next_.get();
    hold.unlock();
    // The platform's read (the reader reads ahead only when the hooks are its own), but not
    // its look for an interrupt: that is the scan's thread's, where the signal is noted.
    const long n = stdioReadBytes(file_, into, size_);
    const int error = errno;
    hold.lock();
    result_ = n;
    error_ = error;
    reading_ = false;
    changed_.notify_all();
  }
}
