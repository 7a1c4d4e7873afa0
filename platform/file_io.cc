// The checked output stream over the file hooks.
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "platform/write_behind.h"

void StopWritingBehind::operator()(WriteBehind* behind) const { delete behind; }

namespace {
// Notes the errno of the first call that failed.
void noteError(OutputStream& out) {
  if (out.error == 0) out.error = errno;
}

// Writes to the file, the bytes already shown to the watch.
void writeToFile(OutputStream& out, const char* data, size_t size) {
  if (!fileHooks.write(out.file, data, size)) {
    noteError(out);
    out.failed = true;
  }
  out.handedOver += size;
}

// Writes to the file, shown to the watch first.
void handOver(OutputStream& out, const char* data, size_t size) {
  if (out.watch != nullptr) out.watch(out.watchContext, std::string_view(data, size));
  if (out.watchOnly) {
    out.handedOver += size;
    return;
  }
  writeToFile(out, data, size);
}

// A failure of the writes behind the stream becomes the stream's own, as if its write had
// met it; what a write threw is thrown here, on the stream's thread.
void noteWritingBehind(OutputStream& out) {
  int error = 0;
  if (!out.behind->failed(error)) return;
  if (!out.failed && out.error == 0) out.error = error;
  out.failed = true;
  if (std::exception_ptr thrown = out.behind->takeThrown()) std::rethrow_exception(thrown);
}

// Starts writing behind the stream; where no thread or memory can be had it goes on writing
// by itself, and tries again after as many full buffers.
void startWritingBehind(OutputStream& out) {
  try {
    out.behind.reset(new WriteBehind(out.file, WriteBehind::Buffer{out.buffer, out.capacity}));
  } catch (const std::system_error&) {
    out.fullBuffers = 0;
  } catch (const std::bad_alloc&) {
    out.fullBuffers = 0;
  }
}

// Counts a buffer's worth on its way to the file (a full buffer, or bytes too many for one);
// true once the stream is written behind.
bool writesBehind(OutputStream& out) {
  if (out.behind == nullptr && out.mayWriteBehind && !out.watchOnly && out.capacity != 0 &&
      ++out.fullBuffers > kFullBuffersBeforeWritingBehind)
    startWritingBehind(out);
  return out.behind != nullptr;
}

// Queues the full buffer behind the stream, which fills the next one it gets back.
void queueBehind(OutputStream& out, bool writeback) {
  const WriteBehind::Buffer next = out.behind->handOver(
      WriteBehind::Buffer{out.buffer, out.capacity}, out.used, writeback);
  out.handedOver += out.used;
  out.buffer = next.data;
  out.capacity = next.size;
  out.used = 0;
  noteWritingBehind(out);
}

// A full buffer of a stream whose bytes were let go: the watch may take the stream back to its
// file as it sees them, which are then the first it writes, behind it where it may be.
void handOverLetGoBuffer(OutputStream& out) {
  if (out.watch != nullptr) out.watch(out.watchContext, std::string_view(out.buffer, out.used));
  if (out.watchOnly) {
    out.handedOver += out.used;
  } else if (writesBehind(out)) {
    queueBehind(out, false);
    return;
  } else {
    writeToFile(out, out.buffer, out.used);
  }
  out.used = 0;
}

// The buffer is full: to the file, behind the stream once it is big enough.
void handOverFullBuffer(OutputStream& out) {
  if (out.watchOnly && out.behind == nullptr) {
    handOverLetGoBuffer(out);
    return;
  }
  if (!writesBehind(out)) {
    handOver(out, out.buffer, out.used);
    out.used = 0;
    return;
  }
  if (out.watch != nullptr) {
    out.handingBehind = true;
    out.watch(out.watchContext, std::string_view(out.buffer, out.used));
    out.handingBehind = false;
  }
  const bool writeback = out.writebackBehind;
  out.writebackBehind = false;
  if (out.watchOnly) {
    // The watch let the stream's bytes go from these on: what is queued is written, and the
    // stream writes no more.
    out.handedOver += out.used;
    out.used = 0;
    out.behind->settle();
    noteWritingBehind(out);
    stopWritingBehind(out);
    if (writeback) startWriteback(out.file);
    return;
  }
  queueBehind(out, writeback);
}

// Bytes as many as a buffer or more, behind the stream: copied through the ring's buffers, so
// that they reach the file in order and the stream still does not wait for the writes.
void copyThroughBuffers(OutputStream& out, std::string_view bytes) {
  while (!bytes.empty() && !out.failed) {
    const size_t n = std::min(bytes.size(), out.capacity - out.used);
    std::memcpy(out.buffer + out.used, bytes.data(), n);
    out.used += n;
    bytes.remove_prefix(n);
    if (out.used == out.capacity) handOverFullBuffer(out);
  }
}

}  // namespace

void stopWritingBehind(OutputStream& out) {
  if (out.behind == nullptr) return;
  out.behind->settle();
  const WriteBehind::Buffer own = out.behind->ownBuffer();
  out.thrown = out.behind->takeThrown();
  out.behind.reset();
  out.buffer = own.data;
  out.capacity = own.size;
}

void startWritebackOf(OutputStream& out) {
  if (out.handingBehind)
    out.writebackBehind = true;
  else
    startWriteback(out.file);
}

void useOwnBuffer(OutputStream& out, char* buffer, size_t capacity) {
  out.behind.reset();
  out.handingBehind = false;
  out.writebackBehind = false;
  out.thrown = nullptr;
  out.buffer = buffer;
  out.capacity = capacity;
  out.used = 0;
  out.handedOver = 0;
  out.fullBuffers = 0;
  if (out.file != nullptr) std::setvbuf(out.file, nullptr, _IONBF, 0);
}

bool drainOutput(OutputStream& out) {
  if (out.behind != nullptr) {
    out.behind->settle();
    noteWritingBehind(out);
  }
  if (out.used != 0 && !out.failed) handOver(out, out.buffer, out.used);
  out.used = 0;
  return !out.failed;
}

void writeThrough(OutputStream& out, std::string_view bytes) {
  if (out.failed) return;
  if (out.used != 0) handOverFullBuffer(out);
  if (out.failed) return;
  if (bytes.size() < out.capacity) {
    std::memcpy(out.buffer, bytes.data(), bytes.size());
    out.used = bytes.size();
  } else if (writesBehind(out)) {
    copyThroughBuffers(out, bytes);
  } else {
    handOver(out, bytes.data(), bytes.size());
  }
}

void writeLarge(OutputStream& out, std::string_view bytes) {
  constexpr size_t kStraightToFile = 64 << 10;
  if (bytes.size() < kStraightToFile || out.behind != nullptr) {
    writeBytes(out, bytes);
    return;
  }
  if (drainOutput(out)) handOver(out, bytes.data(), bytes.size());
}

bool flushOutput(OutputStream& out) {
  const bool drained = drainOutput(out);
  stopWritingBehind(out);
  if (fileHooks.flush(out.file)) return drained;
  noteError(out);
  return false;
}

bool syncOutput(OutputStream& out) {
  if (out.file == nullptr) return false;
  if (!flushOutput(out)) return false;
  if (fileHooks.sync(out.file)) return true;
  noteError(out);
  return false;
}

bool finishOutput(OutputStream& out) {
  if (out.file == nullptr) return false;
  bool ok = syncOutput(out);
  if (!fileHooks.close(out.file)) {
    noteError(out);
    ok = false;
  }
  out.file = nullptr;
  out.failed = !ok;
  return ok;
}

void abandonOutput(OutputStream& out) {
  stopWritingBehind(out);
  out.used = 0;
  if (out.file != nullptr) fileHooks.close(out.file);
  out.file = nullptr;
}

void rethrowWhatWritingBehindThrew(OutputStream& out) {
  std::exception_ptr thrown = out.thrown;
  out.thrown = nullptr;
  if (thrown != nullptr && std::uncaught_exceptions() == 0) std::rethrow_exception(thrown);
}

FileHooks& changeFileHooks() { return FileHooksSetting::hooks_; }
