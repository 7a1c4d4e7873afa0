// The thread that syncs outputs behind their writer, and the descriptors waiting for it. Its
// state lives here alone, under one lock; it is set aside once and never freed, so the thread
// may still be asleep on it while the process ends.
#include "platform/sync_behind.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

struct Entry {
  int fd = -1;
  int (*sync)(int) = nullptr;
  bool wanted = false;  // a sync was asked for and has not started yet
  bool busy = false;    // the thread is syncing it now
  int error = 0;        // the first failure since the last settle
};

struct Behind {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Entry> entries;  // a few at most: the outputs being written
  bool started = false;
};

// Made in storage of its own, never freed: its first use may be a close in a destructor,
// which must not run out of memory.
Behind& behind() {
  alignas(Behind) static unsigned char storage[sizeof(Behind)];
  static Behind* const state = new (storage) Behind;
  return *state;
}

Entry* find(Behind& b, int fd) {
  for (Entry& e : b.entries)
    if (e.fd == fd) return &e;
  return nullptr;
}

Entry* nextWanted(Behind& b) {
  for (Entry& e : b.entries)
    if (e.wanted && !e.busy) return &e;
  return nullptr;
}

void serve() {
  keepInterruptsFromThisThread();
  Behind& b = behind();
  std::unique_lock<std::mutex> hold(b.lock);
  for (;;) {
    Entry* e;
    b.changed.wait(hold, [&] { return (e = nextWanted(b)) != nullptr; });
    e->wanted = false;
    e->busy = true;
    const int fd = e->fd;
    int (*const sync)(int) = e->sync;
    hold.unlock();
    const int error = sync(fd) == 0 ? 0 : errno;
    hold.lock();
    // The entry stays where it is while it is busy: settling waits for it.
    e = find(b, fd);
    e->busy = false;
    if (e->error == 0) e->error = error;
    b.changed.notify_all();
  }
}

}  // namespace

void requestSyncBehind(int fd, int (*sync)(int fd)) {
  Behind& b = behind();
  std::lock_guard<std::mutex> hold(b.lock);
  if (!b.started) {
    try {
      std::thread(serve).detach();
    } catch (const std::exception&) {
      return;  // no thread to be had: the file's own sync does all of it, as without this
    }
    b.started = true;
  }
  Entry* e = find(b, fd);
  if (e == nullptr) {
    b.entries.push_back(Entry());
    e = &b.entries.back();
    e->fd = fd;
  }
  e->sync = sync;
  e->wanted = true;
  b.changed.notify_all();
}

int settleSyncBehind(int fd) {
  Behind& b = behind();
  std::unique_lock<std::mutex> hold(b.lock);
  Entry* e = find(b, fd);
  if (e == nullptr) return 0;
  e->wanted = false;  // a sync not yet started is of no more use
  b.changed.wait(hold, [&] { return !(e = find(b, fd))->busy; });
  const int error = e->error;
  b.entries.erase(b.entries.begin() + (e - b.entries.data()));
  return error;
}
