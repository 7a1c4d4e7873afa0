// The write-behind thread: full buffers in order, one write each, handed back under a lock.
#include "platform/write_behind.h"

#include <cerrno>

#include "platform/file_io.h"
#include "platform/platform.h"

WriteBehind::WriteBehind(FILE* file, Buffer own) : file_(file), own_(own) {
  const bool cut = own.size >= kBuffers * kSmallestBuffer;
  for (size_t i = 0; i < kBuffers; ++i) {
    if (cut) {
      pieces_.push_back(Buffer{own.data + i * (own.size / kBuffers), own.size / kBuffers});
    } else {
      allocated_.emplace_back(new char[kSmallestBuffer]);
      pieces_.push_back(Buffer{allocated_.back().get(), kSmallestBuffer});
    }
  }
  free_.reserve(kBuffers);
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

WriteBehind::Buffer WriteBehind::handOver(Buffer full, size_t used, bool writeback) {
  std::unique_lock<std::mutex> hold(lock_);
  queued_.push_back(Queued{full, used, writeback});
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
        if (!failed && next.writeback) startWriteback(file_);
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
    // The whole own buffer, written, gives the pieces the stream fills from now on.
    if (next.buffer.data == own_.data && next.buffer.size == own_.size) {
      free_ = pieces_;
    } else {
      free_.push_back(next.buffer);
    }
    changed_.notify_all();
  }
}
