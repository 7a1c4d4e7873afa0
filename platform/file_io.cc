// The checked output stream over the file hooks.
#include "platform/file_io.h"

#include <cerrno>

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

// Writes to the file, shown to the watch first.
void handOver(OutputStream& out, const char* data, size_t size) {
  if (out.watch != nullptr) out.watch(out.watchContext, std::string_view(data, size));
  if (!out.watchOnly && !fileHooks.write(out.file, data, size)) {
    noteError(out);
    out.failed = true;
  }
  out.handedOver += size;
}

}  // namespace

bool drainOutput(OutputStream& out) {
  if (out.used != 0 && !out.failed) handOver(out, out.buffer, out.used);
  out.used = 0;
  return !out.failed;
}

void writeThrough(OutputStream& out, std::string_view bytes) {
  if (!drainOutput(out)) return;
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

bool finishOutput(OutputStream& out) {
  if (out.file == nullptr) return false;
  bool ok = flushOutput(out);
  if (ok && !fileHooks.sync(out.file)) {
    noteError(out);
    ok = false;
  }
  if (!fileHooks.close(out.file)) {
    noteError(out);
    ok = false;
  }
  out.file = nullptr;
  out.failed = !ok;
  return ok;
}

void abandonOutput(OutputStream& out) {
  out.used = 0;
  if (out.file != nullptr) fileHooks.close(out.file);
  out.file = nullptr;
}
