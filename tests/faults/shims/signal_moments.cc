// Preloaded by the interrupt scenarios: sends interrupts to the tool at a moment of its run
// that a signal from outside could only guess. The signals are sent to the process, so the
// thread that takes them is the main one (every other thread of the tool blocks them).
//   TVX_SIGNALS_AT_SYNC="N SIGNAL [SIGNAL]": as the N-th fdatasync made off the main thread
//     begins, that is while outputs wait to be placed (or a big output is synced behind).
//   TVX_SIGNALS_AT_RENAME="NAME SIGNAL [SIGNAL]": inside the rename (or the link that stands
//     in for it) to a name NAME, before it is made.
//   TVX_SIGNALS_AT_WRITEBACK="N SIGNAL [SIGNAL]": as the N-th sync_file_range made off the
//     main thread begins, that is while a big output is written (or synced) behind the scan.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "tests/faults/shims/shim_calls.h"

namespace {

long syncSignals[3];
int syncSettings = 0;
char renameTarget[256];
long renameSignals[2];
int renameSettings = 0;
std::atomic<long> syncsOffMain{0};
long writebackSignals[3];
int writebackSettings = 0;
std::atomic<long> writebacksOffMain{0};

__attribute__((constructor)) void readSettings() {
  syncSettings = readNumbers(getenv("TVX_SIGNALS_AT_SYNC"), syncSignals, 3);
  writebackSettings = readNumbers(getenv("TVX_SIGNALS_AT_WRITEBACK"), writebackSignals, 3);
  const char* rename = getenv("TVX_SIGNALS_AT_RENAME");
  if (rename == nullptr) return;
  const char* blank = strchr(rename, ' ');
  if (blank == nullptr || blank - rename >= static_cast<long>(sizeof renameTarget)) return;
  memcpy(renameTarget, rename, blank - rename);
  renameSettings = readNumbers(blank, renameSignals, 2);
}

void sendAll(const long* signals, int count) {
  for (int i = 0; i < count; ++i) kill(getpid(), static_cast<int>(signals[i]));
}

void signalIfTarget(const char* to) {
  if (renameSettings > 0 && strcmp(lastName(to), renameTarget) == 0)
    sendAll(renameSignals, renameSettings);
}

}  // namespace

extern "C" int fdatasync(int fd) {
  if (syncSettings >= 2 && !onMainThread() && ++syncsOffMain == syncSignals[0])
    sendAll(syncSignals + 1, syncSettings - 1);
  return nextDefinition<int (*)(int)>("fdatasync")(fd);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  if (writebackSettings >= 2 && !onMainThread() && ++writebacksOffMain == writebackSignals[0])
    sendAll(writebackSignals + 1, writebackSettings - 1);
  return nextDefinition<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(
      fd, offset, count, flags);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned flags) {
  signalIfTarget(to);
  return nextDefinition<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
      fromDir, from, toDir, to, flags);
}

extern "C" int rename(const char* from, const char* to) {
  signalIfTarget(to);
  return nextDefinition<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int link(const char* from, const char* to) {
  signalIfTarget(to);
  return nextDefinition<int (*)(const char*, const char*)>("link")(from, to);
}
