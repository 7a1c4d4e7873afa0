// The file calls that are the same on every platform: standard C streams, checked.
#pragma once

#include <cstdio>

#include "platform/platform.h"

// A read as the file hooks make it, without looking for an interrupt: for a thread that
// reads ahead of the scan, whose own thread looks for it before it takes what was read.
inline long stdioReadBytes(FILE* file, void* buffer, size_t size) {
  size_t n = std::fread(buffer, 1, size, file);
  if (n == 0 && std::ferror(file)) return -1;
  return static_cast<long>(n);
}

// Every refill of a reader's buffer is a point where an interrupted run stops.
inline long stdioRead(FILE* file, void* buffer, size_t size) {
  stopIfInterrupted();
  return stdioReadBytes(file, buffer, size);
}

inline bool stdioWrite(FILE* file, const void* data, size_t size) {
#if defined(__GLIBC__)
  // One thread writes a stream at a time: the scan's, or the thread that writes a big output
  // behind it, each buffer handed between them under the ring's lock; the placing thread
  // takes a stream once it is flushed and never writes it, and the hand-over between them is
  // made under the placer's lock. A record or line is written per call, so taking the
  // stream's lock each time would be most of the call's cost.
  return fwrite_unlocked(data, 1, size, file) == size;
#else
  return std::fwrite(data, 1, size, file) == size;
#endif
}

inline bool stdioFlush(FILE* file) { return std::fflush(file) == 0; }

inline bool stdioClose(FILE* file) { return std::fclose(file) == 0; }

inline bool stdioRemove(const char* path) { return std::remove(path) == 0; }
