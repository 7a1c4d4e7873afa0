// Loaded into the tool with LD_PRELOAD by the fault scenarios: the Nth allocation whose size
// lies in a range fails, as when memory runs out at that very moment.
//   TVX_FAIL_SIZES=MIN-MAX  the sizes counted (bytes, both included; every size by default)
//   TVX_FAIL_AT=N           the counted allocation that fails (1 is the first; 0: none)
//   TVX_COUNT_FILE=PATH     where the count of allocations in the range is written at exit,
//                           so that a scenario knows how far to go
// Allocations are counted from the program's main on. Only malloc, calloc and realloc are taken: operator new and the C library's own buffers
// come through them.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

// Read once, at the first allocation, without allocating.
struct Settings {
  bool read = false;
  size_t min = 0;
  size_t max = static_cast<size_t>(-1);
  unsigned long failAt = 0;
  const char* countFile = nullptr;
};
Settings settings;
std::atomic<unsigned long> counted{0};
std::atomic<bool> reading{false};
std::atomic<bool> inMain{false};

void readSettings() {
  bool expected = false;
  if (!reading.compare_exchange_strong(expected, true)) return;
  if (const char* sizes = std::getenv("TVX_FAIL_SIZES")) {
    char* end = nullptr;
    settings.min = std::strtoul(sizes, &end, 10);
    if (end != nullptr && *end == '-') settings.max = std::strtoul(end + 1, nullptr, 10);
  }
  if (const char* at = std::getenv("TVX_FAIL_AT")) settings.failAt = std::strtoul(at, nullptr, 10);
  settings.countFile = std::getenv("TVX_COUNT_FILE");
  settings.read = true;
}

// True when this allocation is the one that fails.
bool failsNow(size_t size) {
  if (!inMain) return false;
  if (!settings.read) readSettings();
  if (!settings.read || size < settings.min || size > settings.max) return false;
  return ++counted == settings.failAt;
}

// The count goes out however the process ends but by a signal: at exit, with calls that need
// no memory.
struct CountAtExit {
  ~CountAtExit() {
    if (settings.countFile == nullptr) return;
    const int fd = open(settings.countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", counted.load());
    if (length > 0 && write(fd, text, static_cast<size_t>(length)) < 0) {
    }
    close(fd);
  }
} countAtExit;

using MainFunction = int (*)(int, char**, char**);
MainFunction realMain = nullptr;

// Allocations are counted from the program's main on: what the libraries' constructors
// allocate before it is no part of the run.
int countingMain(int argc, char** argv, char** environment) {
  inMain = true;
  return realMain(argc, argv, environment);
}

}  // namespace

using StartMain = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);
extern "C" int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(),
                                 void (*fini)(), void (*rtldFini)(), void* stackEnd) {
  realMain = main;
  const auto start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(countingMain, argc, argv, init, fini, rtldFini, stackEnd);
}

extern "C" void* malloc(size_t size) {
  if (failsNow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
  if (size != 0 && count <= static_cast<size_t>(-1) / size && failsNow(count * size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
  if (size != 0 && failsNow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}
