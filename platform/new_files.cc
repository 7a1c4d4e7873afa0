// The files the tool creates beside an output or in the input folder: their names, their
// creation as new files, never through an entry that already has the name, and the names
// the run holds, which a second interrupt removes on its way out.
#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/file_io.h"
#include "platform/platform.h"

namespace {
std::string withLastCharacter(const std::string& path, char last) {
  std::string result = path;
  if (!result.empty()) result.back() = last;
  return result;
}

// Global by design: set once the run's folders are locked, read wherever a file is created.
// Where the run holds the folder's lock, whatever lies under a name the tool creates is a
// leftover or a planted entry and goes first; where it does not, it may be another run's file
// in progress, and the creation fails instead.
// The third, files beside a name the user gave (the summary), is never locked: a leftover
// there may be another run's.
static bool removeLeftoversIn[3] = {true, true, false};

// The names of the files the run has created and not yet removed or moved, in slots that a
// signal handler can read: fixed storage, never freed. A slot's stamp is odd while it names a
// held file; its name is written only while the stamp is even, so a reader that sees the same
// odd stamp before and after copying the name has a whole one. The reader may run on any
// thread, at any moment: each byte of a name is an atomic, stored with release order after
// the stamp was made even and loaded with acquire order before the stamp is looked at again,
// so a byte of a newer name read in the copy means a changed stamp after it. (Fences would
// do the same for the whole name, but the thread sanitizer does not follow them.)
constexpr int kHeldSlots = 192;
constexpr size_t kHeldPathSize = 4096;
struct HeldName {
  std::atomic<unsigned> stamp{0};
  bool claimed = false;  // under heldMutex
  std::atomic<char> path[kHeldPathSize];
};
static_assert(std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<char>::is_always_lock_free,
              "a signal handler reads them");
// Global by design: the signal handler reaches nothing else.
HeldName heldNames[kHeldSlots];
std::mutex heldMutex;

// Creations are made one at a time: each takes its folder's lock in the system while it finds
// room for the new inode and entry, and threads that wait for that lock spin on it, so that
// eight workers creating files in one folder spend more time waiting than creating. Here they
// wait for one another without using the processor. Global by design: files are created
// through createNewFile only.
std::mutex creationMutex;

// Threads that convert files ahead create files while a second interrupt may be removing the
// held names: a creation under way is let finish before the names are removed (for a second
// at most: a creation stuck in the file system does not keep the process from ending), and
// none starts once they are being removed. Global by design: the signal handler reads them.
constexpr long long kCreationWaitMilliseconds = 1000;
std::atomic<int> creationsUnderWay{0};
std::atomic<bool> removingHeldNames{false};
thread_local bool creatingHere = false;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler reads them");

// Counts a creation as under way while it lives.
struct CreationUnderWay {
  CreationUnderWay() {
    ++creationsUnderWay;
    creatingHere = true;
  }
  ~CreationUnderWay() {
    creatingHere = false;
    --creationsUnderWay;
  }
};
int nextHeldSlot = 0;  // slots are taken in turn, so a freed one is not reused at once

// A slot with the name written, not yet counted as held; -1 when none is free or the name is
// too long (that file is then only removed by the run's own clean-up).
int prepareHeldName(const std::string& path) {
  if (path.size() >= kHeldPathSize) return -1;
  std::lock_guard<std::mutex> lock(heldMutex);
  for (int i = 0; i < kHeldSlots; ++i) {
    const int slot = (nextHeldSlot + i) % kHeldSlots;
    HeldName& held = heldNames[slot];
    if (held.claimed) continue;
    held.claimed = true;
    for (size_t i = 0; i <= path.size(); ++i)
      held.path[i].store(path.c_str()[i], std::memory_order_release);
    nextHeldSlot = (slot + 1) % kHeldSlots;
    return slot;
  }
  return -1;
}

void settlePreparedName(int slot, bool created) {
  if (slot < 0) return;
  if (created) {
    heldNames[slot].stamp.fetch_add(1);
    return;
  }
  std::lock_guard<std::mutex> lock(heldMutex);
  heldNames[slot].claimed = false;
}

// The folders of the run's own, for the input and the output folder (one when they are the
// same): the folder as the run names it and the one made in it. Set before any file is
// created; the paths are also kept in fixed storage for an end at once, each marked made only
// once it exists.
struct OwnFolder {
  std::string named;
  std::string own;
};
OwnFolder ownFolders[2];
char ownFolderPaths[2][kHeldPathSize];
std::atomic<bool> ownFolderMade[2];

bool makeOwnFolderIn(const std::string& dir, int which) {
  const std::string pathTemplate = joinPath(dir, ".tvxcov-XXXXXX");
  if (pathTemplate.size() >= kHeldPathSize) return false;
  char* path = ownFolderPaths[which];
  std::memcpy(path, pathTemplate.c_str(), pathTemplate.size() + 1);
  if (!makeOwnFolder(path)) return false;
  ownFolderMade[which] = true;
  ownFolders[which] = OwnFolder{dir, path};
  return true;
}
}  // namespace

void makeOwnFolders(const std::string& dirIn, const std::string& dirOut) {
  if (othersMayReplaceEntries(dirIn)) makeOwnFolderIn(dirIn, 0);
  if (!othersMayReplaceEntries(dirOut)) return;
  if (ownFolderMade[0] && sameFile(dirIn, dirOut))
    ownFolders[1] = OwnFolder{dirOut, ownFolders[0].own};
  else
    makeOwnFolderIn(dirOut, 1);
}

void removeOwnFolders() {
  for (int i = 0; i < 2; ++i)
    if (ownFolderMade[i].exchange(false)) removeFolderAtOnce(ownFolderPaths[i]);
}

std::string createdPathFor(const std::string& path) {
  for (const OwnFolder& folder : ownFolders) {
    const std::string& dir = folder.named;
    if (folder.own.empty() || path.size() <= dir.size() + 1 ||
        path.compare(0, dir.size(), dir) != 0 || path[dir.size()] != kPathSeparator ||
        path.find(kPathSeparator, dir.size() + 1) != std::string::npos)
      continue;
    return folder.own + path.substr(dir.size());
  }
  return path;
}

std::string temporaryPathFor(const std::string& outPath) {
  return createdPathFor(withLastCharacter(outPath, '_'));
}

std::string workingPathFor(const std::string& outPath) {
  return createdPathFor(withLastCharacter(outPath, '~'));
}

void setLeftoverRemoval(bool inputFolder, bool outputFolder) {
  removeLeftoversIn[static_cast<int>(CreatedIn::InputFolder)] = inputFolder;
  removeLeftoversIn[static_cast<int>(CreatedIn::OutputFolder)] = outputFolder;
}

bool leftoversRemovable(CreatedIn folder) {
  return removeLeftoversIn[static_cast<int>(folder)];
}

FILE* createNewFile(const std::string& path, const char* mode, CreatedIn folder) {
  const CreationUnderWay underWay;
  const int slot = prepareHeldName(path);
  const bool removable = leftoversRemovable(folder);
  // Where the name can be no other run's, it is held from before the creation on, so that an
  // end at once that comes as the creation returns still removes the file.
  if (removable) settlePreparedName(slot, true);
  // The run ends at once: nothing more is created.
  FILE* file = nullptr;
  if (removingHeldNames) {
    errno = EINTR;
  } else {
    // The exclusive creation tells whether anything has the name. Where no other run can be
    // at work in the folder, that is a leftover of an interrupted run, or a link that
    // someone planted to have the tool write through it: it goes, and the creation is made
    // once more, which fails rather than follow a link that appeared in between. Where the
    // folder is not locked, the name may be another run's, and the creation fails.
    const std::lock_guard<std::mutex> oneAtATime(creationMutex);
    file = fileHooks.open(path.c_str(), mode);
    if (file == nullptr && errno == EEXIST && removable) {
      fileHooks.remove(path.c_str());
      if (removingHeldNames)
        errno = EINTR;
      else
        file = fileHooks.open(path.c_str(), mode);
    }
  }
  if (removable && file == nullptr) {
    releaseHeldName(path);
  } else if (!removable) {
    settlePreparedName(slot, file != nullptr);
  }
  return file;
}

// Removing takes the folder's lock for writing even where nothing has the name, which
// several threads creating files in one folder then wait for; looking first takes none.
void removeLeftover(const std::string& path) {
  FileIdentity present;
  if (identityOfEntry(path, present)) fileHooks.remove(path.c_str());
}

bool removeCreatedFile(const std::string& path, CreatedIn folder) {
  // Where no other run can create a file under the name, it stays held until the file is
  // gone: an end at once in between removes it (or finds nothing). Where another run can,
  // the name goes first: an end at once in between then leaves this run's file rather than
  // remove the other run's.
  if (!leftoversRemovable(folder)) {
    releaseHeldName(path);
    return fileHooks.remove(path.c_str());
  }
  const bool removed = fileHooks.remove(path.c_str());
  releaseHeldName(path);
  return removed;
}

bool entryHoldsOpenFile(const std::string& path, FILE* file) {
  FileIdentity held, named;
  if (!identityOfOpenFile(file, held)) return true;
  return identityOfEntry(path, named) && named == held;
}

FILE* createTemporaryFile(const std::string& path) {
  return createNewFile(path, kTemporaryFileMode, CreatedIn::OutputFolder);
}
FILE* createWorkingFile(const std::string& path) {
  return createNewFile(path, kOutputFileMode, CreatedIn::OutputFolder);
}
FILE* createReportFile(const std::string& path) {
  return createNewFile(path, kOutputFileMode, CreatedIn::InputFolder);
}

namespace {
// True when the slot names `path`; under heldMutex, so no name is being written.
bool holdsName(const HeldName& held, const std::string& path) {
  for (size_t i = 0; i <= path.size(); ++i)
    if (held.path[i].load(std::memory_order_relaxed) != path.c_str()[i]) return false;
  return true;
}
}  // namespace

void releaseHeldName(const std::string& path) {
  if (path.size() >= kHeldPathSize) return;
  std::lock_guard<std::mutex> lock(heldMutex);
  for (HeldName& held : heldNames) {
    if (!held.claimed || (held.stamp.load() & 1u) == 0 || !holdsName(held, path)) continue;
    held.stamp.fetch_add(1);
    held.claimed = false;
    return;
  }
}

void removeHeldNames() {
  removingHeldNames = true;
  // Creations under way in other threads end first, for a moment at most, so that their
  // files are removed too (this thread's own, interrupted, creates nothing more).
  const long long start = monotonicMilliseconds();
  while (creationsUnderWay > (creatingHere ? 1 : 0)) {
    const long long now = monotonicMilliseconds();
    if (start < 0 || now - start >= kCreationWaitMilliseconds) break;
  }
  char path[kHeldPathSize];
  for (HeldName& held : heldNames) {
    const unsigned before = held.stamp.load(std::memory_order_acquire);
    if ((before & 1u) == 0) continue;
    size_t i = 0;
    for (; i + 1 < kHeldPathSize; ++i) {
      path[i] = held.path[i].load(std::memory_order_acquire);
      if (path[i] == '\0') break;
    }
    path[i] = '\0';
    if (held.stamp.load(std::memory_order_relaxed) == before) removeEntryAtOnce(path);
  }
  removeOwnFolders();
}

void startCreatingAgain() {
  std::lock_guard<std::mutex> lock(heldMutex);
  for (HeldName& held : heldNames) {
    if ((held.stamp.load() & 1u) != 0) held.stamp.fetch_add(1);
    held.claimed = false;
  }
  removingHeldNames = false;
}
