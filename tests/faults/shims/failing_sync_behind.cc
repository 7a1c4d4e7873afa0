// Preloaded by the output fault scenarios: the first fdatasync made off the main thread fails
// with EIO, as a write-back error that the disk reports to the sync behind the writer of a big
// output. The system tells such an error only once: the file's own sync, later, succeeds.
#include <errno.h>

#include <atomic>

#include "tests/faults/shims/shim_calls.h"

namespace {
std::atomic<bool> failed{false};
}  // namespace

extern "C" int fdatasync(int fd) {
  if (!onMainThread() && !failed.exchange(true)) {
    errno = EIO;
    return -1;
  }
  return nextDefinition<int (*)(int)>("fdatasync")(fd);
}
