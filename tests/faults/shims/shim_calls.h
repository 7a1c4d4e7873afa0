// What the preloaded shims of the fault scenarios share: the next definition of a call they
// stand in front of, which thread is the process's main one, a short pause, and the numbers
// their settings give.
#pragma once

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

// The definition that the shim's own one hides (the C library's, or a sanitizer's).
template <typename Function>
Function nextDefinition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

inline bool onMainThread() { return gettid() == getpid(); }

inline void pauseMilliseconds(long milliseconds) {
  const struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
  nanosleep(&pause, nullptr);
}

// Reads up to `most` numbers separated by blanks from `text`; returns how many.
inline int readNumbers(const char* text, long* numbers, int most) {
  int count = 0;
  while (text != nullptr && count < most) {
    char* end;
    const long value = std::strtol(text, &end, 10);
    if (end == text) break;
    numbers[count++] = value;
    text = end;
  }
  return count;
}

// The last part of a path.
inline const char* lastName(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '/') name = c + 1;
  return name;
}
