// The thread that writes a stream's full buffer behind the scan, one write at a time, handed
// over under a lock.
#include "platform/write_behind.h"

#include <cerrno>

#include "platform/file_io.h"

WriteBehind::WriteBehind() : thread_(&WriteBehind::serve, this) {}

WriteBehind::~WriteBehind() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !writing_; });
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::start(FILE* file, const char* data, size_t size) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    file_ = file;
    data_ = data;
    size_ = size;
    writing_ = true;
  }
  changed_.notify_all();
}

bool WriteBehind::wait(int& error) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !writing_; });
  if (!failed_) return true;
  failed_ = false;
  error = error_;
  return false;
}

void WriteBehind::serve() {
  // An interrupt may land here: it is only noted, and the scan's thread, which would have
  // made this write itself, finds it at its next look. (A write it interrupts is taken up
  // again.)
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return writing_ || quit_; });
    if (quit_) return;
    FILE* const file = file_;
    const char* const data = data_;
    const size_t size = size_;
    hold.unlock();
    errno = 0;
    const bool written = fileHooks.write(file, data, size);
    const int error = errno;
    hold.lock();
    if (!written) {
      failed_ = true;
      error_ = error;
    }
    writing_ = false;
    changed_.notify_all();
  }
}

bool mayWriteBehind() { return fileHooks.write == platformFileHooks.write; }
