// The write-behind thread: full buffers in order, one write each, handed back under a lock.
#include "platform/write_behind.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_io.h"
#include "platform/platform.h"

namespace {
std::vector<std::unique_ptr<char[]>> newRing(size_t size) {
  std::vector<std::unique_ptr<char[]>> ring;
  for (size_t i = 0; i < WriteBehind::kBuffers; ++i) ring.emplace_back(new char[size]);
  return ring;
}
}  // namespace

WriteBehind::WriteBehind(FILE* file, Buffer own)
    : file_(file),
      own_(own),
      ring_(newRing(std::min(own.size, kBufferSize))) {
  const size_t size = std::min(own.size, kBufferSize);
  free_.reserve(kBuffers + 1);
  for (const std::unique_ptr<char[]>& buffer : ring_) free_.push_back(Buffer{buffer.get(), size});
  thread_ = std::thread(&WriteBehind::serve, this);
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

WriteBehind::Buffer WriteBehind::handOver(Buffer full, size_t used) {
  std::unique_lock<std::mutex> hold(lock_);
  queued_.push_back(Queued{full, used});
  changed_.notify_all();
  changed_.wait(hold, [this] { return !free_.empty(); });
  const Buffer next = free_.back();
  free_.pop_back();
  return next;
}

void WriteBehind::settle() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return queued_.empty() && !writing_; });
}

bool WriteBehind::failed(int& error) {
  std::lock_guard<std::mutex> hold(lock_);
  error = error_;
  return failed_;
}

std::exception_ptr WriteBehind::takeThrown() {
  std::lock_guard<std::mutex> hold(lock_);
  std::exception_ptr thrown = thrown_;
  thrown_ = nullptr;
  return thrown;
}

void WriteBehind::serve() {
  // Signals are the scan's thread's, which notes them and cleans up.
  keepInterruptsFromThisThread();
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return !queued_.empty() || quit_; });
    if (quit_) return;
    const Queued next = queued_.front();
    queued_.pop_front();
    // After a failure nothing more reaches the file, as a stream that failed writes no more.
    const bool write = !failed_;
    writing_ = true;
    hold.unlock();
    bool failed = false;
    int error = 0;
    std::exception_ptr thrown;
    if (write) {
      try {
        failed = !fileHooks.write(file_, next.buffer.data, next.used);
        error = errno;
      } catch (...) {
        thrown = std::current_exception();
        failed = true;
      }
    }
    hold.lock();
    writing_ = false;
    if (failed && !failed_) {
      failed_ = true;
      error_ = error;
      thrown_ = thrown;
    }
    free_.push_back(next.buffer);
    changed_.notify_all();
  }
}
