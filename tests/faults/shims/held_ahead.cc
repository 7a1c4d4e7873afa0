// Preloaded by the interrupt scenarios: an interrupt that comes while the run waits for a
// file converted ahead of its turn. TVX_HELD_AHEAD="FIRST SECOND SIGNAL", for a run of the
// two files FIRST and SECOND side by side:
// - the worker that converted SECOND is held as it starts the write-back of its output (a
//   file named as SECOND but for the last character), past every look for an interrupt;
// - the main thread, as it opens FIRST's input, waits until the worker is held, so that the
//   worker has SECOND when the main thread comes to SECOND's turn;
// - the main thread's first timed wait after that (its wait for SECOND's result) begins with
//   SIGNAL sent to the process;
// - the worker goes on once the main thread waits again or joins the workers: it has either
//   not seen the interrupt and waits on, or left its wait.
// No hold lasts more than ten seconds, so a run that never reaches a moment still ends.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "tests/faults/shims/shim_calls.h"

namespace {

char first[256];
char second[256];
long signalToSend = 0;
std::atomic<bool> workerHeld{false};
std::atomic<bool> signalled{false};
std::atomic<bool> workerGoesOn{false};

__attribute__((constructor)) void readSettings() {
  const char* setting = getenv("TVX_HELD_AHEAD");
  if (setting == nullptr) return;
  const char* blank = strchr(setting, ' ');
  if (blank == nullptr || blank - setting >= static_cast<long>(sizeof first)) return;
  memcpy(first, setting, blank - setting);
  const char* rest = blank + 1;
  blank = strchr(rest, ' ');
  if (blank == nullptr || blank - rest >= static_cast<long>(sizeof second)) return;
  memcpy(second, rest, blank - rest);
  readNumbers(blank, &signalToSend, 1);
}

void holdUntil(const std::atomic<bool>& condition) {
  for (int i = 0; i < 10000 && !condition; ++i) pauseMilliseconds(1);
}

// True for the temporary or working file of SECOND.
bool isSecondsOutput(int fd) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  if (size <= 0) return false;
  path[size] = '\0';
  const char* name = lastName(path);
  const size_t length = strlen(second);
  return length > 0 && strlen(name) == length && strncmp(name, second, length - 1) == 0 &&
         name[length - 1] != second[length - 1];
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  if (signalToSend != 0 && onMainThread() && (flags & O_ACCMODE) == O_RDONLY &&
      strcmp(lastName(path), first) == 0)
    holdUntil(workerHeld);
  return nextDefinition<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t length, unsigned flags) {
  if (signalToSend != 0 && !onMainThread() && !workerHeld && isSecondsOutput(fd)) {
    workerHeld = true;
    holdUntil(workerGoesOn);
  }
  return nextDefinition<int (*)(int, off64_t, off64_t, unsigned)>("sync_file_range")(
      fd, offset, length, flags);
}

extern "C" int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      clockid_t clock, const struct timespec* until) {
  if (signalToSend != 0 && onMainThread() && workerHeld) {
    if (!signalled.exchange(true))
      kill(getpid(), static_cast<int>(signalToSend));
    else
      workerGoesOn = true;
  }
  return nextDefinition<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t,
                                const struct timespec*)>("pthread_cond_clockwait")(
      condition, mutex, clock, until);
}

extern "C" int pthread_join(pthread_t thread, void** result) {
  workerGoesOn = true;
  return nextDefinition<int (*)(pthread_t, void**)>("pthread_join")(thread, result);
}
