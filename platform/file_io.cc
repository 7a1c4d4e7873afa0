// The checked output stream over the file hooks.
#include "platform/file_io.h"

#include <cerrno>
#include <utility>

#include "platform/write_behind.h"

void useOwnBuffer(OutputStream& out, char* buffer, size_t capacity) {
  out.buffer = buffer;
  out.capacity = capacity;
  out.used = 0;
  out.handedOver = 0;
  if (out.file != nullptr) std::setvbuf(out.file, nullptr, _IONBF, 0);
}

namespace {
// Notes the errno of the first call that failed.
void noteError(OutputStream& out) {
  if (out.error == 0) out.error = errno;
}

// Waits for the write behind, if one is under way, and takes up its failure.
bool takeUpWriteBehind(OutputStream& out) {
  int error = 0;
  if (out.behind != nullptr && !out.behind->wait(error)) {
    if (out.error == 0) out.error = error;
    out.failed = true;
  }
  return !out.failed;
}

// Writes to the file, shown to the watch first: the own buffer behind the scan where the
// stream has a second one, anything else at once, after the write behind.
void handOver(OutputStream& out, const char* data, size_t size) {
  if (out.watch != nullptr) out.watch(out.watchContext, std::string_view(data, size));
  if (out.watchOnly) {
    out.handedOver += size;
    return;
  }
  if (!takeUpWriteBehind(out)) return;
  if (out.behind != nullptr && out.spare != nullptr && data == out.buffer) {
    out.behind->start(out.file, data, size);
    std::swap(out.buffer, out.spare);
  } else if (!fileHooks.write(out.file, data, size)) {
    noteError(out);
    out.failed = true;
  }
  out.handedOver += size;
}

// Hands the own buffer over, behind the scan where it can.
bool handOverBuffer(OutputStream& out) {
  if (out.used != 0 && !out.failed) handOver(out, out.buffer, out.used);
  out.used = 0;
  return !out.failed;
}

}  // namespace

bool drainOutput(OutputStream& out) {
  handOverBuffer(out);
  return takeUpWriteBehind(out);
}

void writeThrough(OutputStream& out, std::string_view bytes) {
  if (!handOverBuffer(out)) return;
  if (bytes.size() < out.capacity) {
    std::memcpy(out.buffer, bytes.data(), bytes.size());
    out.used = bytes.size();
  } else {
    handOver(out, bytes.data(), bytes.size());
  }
}

void writeLarge(OutputStream& out, std::string_view bytes) {
  constexpr size_t kStraightToFile = 64 << 10;
  if (bytes.size() < kStraightToFile) {
    writeBytes(out, bytes);
    return;
  }
  if (drainOutput(out)) handOver(out, bytes.data(), bytes.size());
}

bool flushOutput(OutputStream& out) {
  const bool drained = drainOutput(out);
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
  int error = 0;
  if (out.behind != nullptr) out.behind->wait(error);
  out.used = 0;
  if (out.file != nullptr) fileHooks.close(out.file);
  out.file = nullptr;
}

FileHooks& changeFileHooks() { return FileHooksSetting::hooks_; }
