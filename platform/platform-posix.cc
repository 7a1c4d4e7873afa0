// The platform layer on POSIX systems: "/" paths, a sorted directory search that ignores the
// case of ".fdc", binary-mode files (lines end as they are stored), rename(2) moves, and
// flock(2) on the run's folders.
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/file_io.h"
#include "platform/platform.h"
#include "platform/stdio_calls.h"
#include "platform/sync_behind.h"

const char kPathSeparator = '/';

namespace {

// A regular file opened for reading; anything else is refused. The open does not wait for a
// FIFO's writer, and the check comes before a byte is read, so a device is never read.
int openRegularFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // O_NONBLOCK is the only status flag it was opened with that F_SETFL changes.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    errno = kErrorNotRegularFile;
    return -1;
  }
  return fd;
}

// The stream of an open descriptor. When there is no memory for it, whoever holds memory
// the run can do without is asked to give it back (the allocator's handler, as for any
// allocation of the tool's own), and the stream is asked for once more.
FILE* streamOf(int fd, const char* mode) {
  FILE* file = fdopen(fd, mode);
  const std::new_handler giveBack = std::get_new_handler();
  if (file != nullptr || errno != ENOMEM || giveBack == nullptr) return file;
  try {
    giveBack();
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
  return fdopen(fd, mode);
}

// Opens through open(2) so that the stream gets the flags fopen cannot give: reading takes
// regular files only; a mode with "x" creates a new file and never follows a link.
FILE* posixOpen(const char* path, const char* mode) {
  std::string streamMode;
  for (const char* c = mode; *c != '\0'; ++c)
    if (*c != 'x') streamMode.push_back(*c);
  const bool update = std::strchr(mode, '+') != nullptr;
  int fd;
  if (mode[0] == 'r') {
    fd = openRegularFile(path);
  } else {
    int flags = O_CREAT | O_TRUNC | O_CLOEXEC | (update ? O_RDWR : O_WRONLY);
    if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL | O_NOFOLLOW;
    if (mode[0] == 'a') flags = (flags & ~O_TRUNC) | O_APPEND;
    fd = open(path, flags, 0666);
  }
  if (fd < 0) return nullptr;
  FILE* file = streamOf(fd, streamMode.c_str());
  if (file == nullptr) {
    // No memory for the stream: a file created new here goes again, unless another entry
    // took the name meanwhile, so nothing is left behind.
    const int error = errno;
    struct stat held, named;
    if (std::strchr(mode, 'x') != nullptr && fstat(fd, &held) == 0 &&
        lstat(path, &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      unlink(path);
    close(fd);
    errno = error;
  }
  return file;
}

// Special files cannot be synced, which is no failure.
bool syncedOrSpecial(int error) { return error == 0 || error == EINVAL || error == EROFS; }

// The sync behind the writer: the data goes on its way to the disk, then the disk is told to
// keep it, which on a disk that caches writes is where most of the time goes.
int syncData(int fd) {
#if defined(SYNC_FILE_RANGE_WRITE)
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  return fdatasync(fd);
}

void posixSyncBehind(FILE* file) {
  const int fd = fileno(file);
  if (fd >= 0) requestSyncBehind(fd, syncData);
}

bool posixSync(FILE* file) {
  int fd = fileno(file);
  if (fd < 0) return true;  // a stream without a descriptor (memory) has nothing to sync
  // A failure that a sync behind met is this file's: the system tells it only once.
  const int behind = settleSyncBehind(fd);
  if (!syncedOrSpecial(behind)) {
    errno = behind;
    return false;
  }
  if (fdatasync(fd) == 0) return true;
  return syncedOrSpecial(errno);
}

// A descriptor is closed only once no sync behind uses it, so that its number, given to the
// next file opened, never takes a sync or a failure that was not meant for that file.
bool posixClose(FILE* file) {
  const int fd = fileno(file);
  if (fd >= 0) settleSyncBehind(fd);
  return stdioClose(file);
}

bool posixReplace(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool posixRenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // Without an atomic no-replace rename: a hard link fails when the target exists.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

// copy_file_range(2): the kernel moves the bytes between the two files' pages (or shares
// them, on a file system that can). Where it is missing or refuses this pair of files, the
// short count tells the caller to copy by read and write.
long long posixCopyRange(FILE* from, unsigned long long offset, unsigned long long length,
                         FILE* to) {
  if (std::fflush(from) != 0 || std::fflush(to) != 0) return -1;
  const int in = fileno(from);
  const int out = fileno(to);
  if (in < 0 || out < 0) return 0;
  off_t position = static_cast<off_t>(offset);
  unsigned long long copied = 0;
  while (copied < length) {
    const size_t chunk =
        static_cast<size_t>(std::min<unsigned long long>(length - copied, 1ull << 30));
    const ssize_t n = copy_file_range(in, &position, out, nullptr, chunk, 0);
    if (n > 0) {
      copied += static_cast<unsigned long long>(n);
      continue;
    }
    if (n == 0) break;  // the source ends early: the caller's own copy finds out
    if (errno == EINTR) continue;
    if (copied == 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF || errno == EPERM))
      break;
    return -1;
  }
  return static_cast<long long>(copied);
}

#if defined(SYNC_FILE_RANGE_WRITE)
// The data the stream has handed to the system so far starts on its way to the disk while
// the scan goes on; what the stream still buffers follows at the sync.
void posixStartWriteback(FILE* file) {
  const int fd = fileno(file);
  if (fd >= 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
#else
constexpr void (*posixStartWriteback)(FILE*) = nullptr;
#endif

// fsync(2) on the folder itself. A folder that cannot be opened (no read right) or a file
// system that cannot sync a folder is passed over: the renames stand, only less surely.
bool posixSyncFolder(const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP ||
                      errno == EBADF;
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

}  // namespace

const FileHooks platformFileHooks = {posixOpen,      stdioRead,    stdioWrite,
                                     stdioFlush,     posixSync,    posixClose,
                                     stdioRemove,    posixReplace, posixRenameNoReplace,
                                     posixCopyRange, posixStartWriteback, posixSyncBehind,
                                     posixSyncFolder};
// Global by design: every file call of the tool goes through these, so that a test can put
// a failing call in the place of any one of them.
FileHooks FileHooksSetting::hooks_ = platformFileHooks;

// Listed with readdir(3): the standard library's directory iterator ends the process when it
// runs out of memory, where this throws and the run can tell it.
std::vector<std::string> findFdcFiles(const std::string& dir, std::string& problem) {
  std::vector<std::string> names;
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) {
    problem = systemReason(errno);
    return names;
  }
  struct Closer {
    DIR* folder;
    ~Closer() { closedir(folder); }
  } closer{folder};
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) problem = systemReason(errno);
      break;
    }
    if (!endsWithFdc(entry->d_name)) continue;
    // A folder, or a link to one, is no FDC file: the type the listing gave, looked up only
    // for a link or where it gave none.
    const unsigned char type = entry->d_type;
    if (type == DT_DIR) continue;
    struct stat st;
    if ((type == DT_LNK || type == DT_UNKNOWN) &&
        stat(joinPath(dir, entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool listFolder(const std::string& dir, std::vector<std::string>& names) {
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return false;
  errno = 0;
  while (const struct dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
  }
  const bool listed = errno == 0;
  closedir(folder);
  return listed;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FILE* openInputFile(const std::string& path) { return fileHooks.open(path.c_str(), "rb"); }

// The temporary file is read back as written; the working and report files are written in
// the way output files end their lines here.
const char kTemporaryFileMode[] = "w+bx";
const char kOutputFileMode[] = "wbx";

void removeEntryAtOnce(const char* path) { unlink(path); }

long long monotonicMilliseconds() {
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool othersMayReplaceEntries(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_ISVTX) != 0)
    return false;
  // Its group or everyone may write it, or it is another user's who may.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
         (st.st_uid != geteuid() && (st.st_mode & S_IWUSR) != 0);
}

bool makeOwnFolder(char* pathTemplate) {
  // No interrupt comes between the folder's making and its being known as made.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const bool made = mkdtemp(pathTemplate) != nullptr;  // mode 0700, created new
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return made;
}

void removeFolderAtOnce(const char* path) { rmdir(path); }

void limitThreadStacks() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The default is the stack limit of the main thread (often 8 MiB of address space per
  // thread); the tool's threads use a small part of 1 MiB. Sanitizers need more.
  constexpr size_t kThreadStack = size_t{256} << 10;
  pthread_attr_t attributes;
  size_t size = 0;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  if (pthread_attr_getstacksize(&attributes, &size) == 0 && size > kThreadStack &&
      pthread_attr_setstacksize(&attributes, kThreadStack) == 0)
    pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
#endif
}

const bool kTemporaryFileIsOutputText = true;
const bool kOpenFileBlocksItsOtherNames = false;

namespace {
// Takes the lock on `fd`, saying first when another run holds it; false when the folder
// cannot be locked or an interrupt ended the wait.
bool lockFolder(int fd, const std::string& dir, void (*announceWait)(const std::string&)) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return false;  // a file system without locks
  if (announceWait != nullptr) announceWait(dir);
  // Tried again every few hundredths of a second rather than waited for in one call: an
  // interrupt then ends the wait however the signal reaches the process, and whenever it
  // comes.
  const struct timespec pause = {0, 20 * 1000 * 1000};
  for (;;) {
    if (interruptRequested()) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    nanosleep(&pause, nullptr);
  }
}
}  // namespace

FolderLocks lockFolders(const std::string& dirIn, const std::string& dirOut,
                        void (*announceWait)(const std::string& dir)) {
  struct Folder {
    int fd;
    dev_t dev;
    ino_t ino;
    const std::string* name;
    bool input, output;  // which of the run's folders it is (both when they are one)
  } folders[2];
  int count = 0;
  for (const std::string* dir : {&dirIn, &dirOut}) {
    const int fd = open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) continue;
    const bool input = dir == &dirIn;
    if (fstat(fd, &st) != 0) {
      close(fd);
      continue;
    }
    if (count == 1 && folders[0].dev == st.st_dev && folders[0].ino == st.st_ino) {
      folders[0].output = true;
      close(fd);
      continue;
    }
    folders[count++] = Folder{fd, st.st_dev, st.st_ino, dir, input, !input};
  }
  // Always the same order, whichever folder is the input: two runs never wait on each other.
  if (count == 2 && (folders[1].dev < folders[0].dev ||
                     (folders[1].dev == folders[0].dev && folders[1].ino < folders[0].ino)))
    std::swap(folders[0], folders[1]);
  FolderLocks locks;
  int held = 0;
  for (int i = 0; i < count; ++i) {
    if (lockFolder(folders[i].fd, *folders[i].name, announceWait)) {
      locks.handles[held++] = folders[i].fd;
      locks.inputHeld = locks.inputHeld || folders[i].input;
      locks.outputHeld = locks.outputHeld || folders[i].output;
    } else {
      close(folders[i].fd);  // a file system without locks: the run goes on unlocked
    }
  }
  return locks;
}

void unlockFolders(FolderLocks& locks) {
  for (int& fd : locks.handles) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

std::string installFolderWithoutSetting() { return std::string(); }

std::string folderAbsence(const std::string& dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) return systemReason(errno);
  if (!S_ISDIR(info.st_mode)) return systemReason(ENOTDIR);
  return std::string();
}

std::string folderProblem(const std::string& dir, bool forWriting) {
  const std::string absence = folderAbsence(dir);
  if (!absence.empty()) return absence;
  if (access(dir.c_str(), (forWriting ? W_OK : R_OK) | X_OK) != 0) return systemReason(errno);
  return std::string();
}

const bool kWindowsHelp = false;

int exitStatusFor(int count) {
  // A POSIX exit status has 8 bits: 255 stays for the rejected version.
  if (count < 0) return 255;
  return count > 254 ? 254 : count;
}

bool identityOfOpenFile(FILE* file, FileIdentity& identity) {
  struct stat st;
  const int fd = fileno(file);
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  identity = FileIdentity{static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino)};
  return true;
}

long long readFileAt(FILE* file, unsigned long long offset, char* buffer, size_t size) {
  const int fd = fileno(file);
  if (fd < 0) return -1;
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long long>(got);
}

bool versionOfOpenFile(FILE* file, FileVersion& version) {
  struct stat st;
  const int fd = fileno(file);
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  const auto nanoseconds = [](const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  version.size = static_cast<unsigned long long>(st.st_size);
  version.modified = nanoseconds(st.st_mtim);
  version.changed = nanoseconds(st.st_ctim);
  return true;
}

bool identityOfEntry(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  identity = FileIdentity{static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino)};
  return true;
}

bool isSymbolicLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

long openFileLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > 1000000)
    return 1000000;
  return static_cast<long>(limit.rlim_cur);
}

int usableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  // More processors than the fixed set holds: the system's count of those online.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(std::min(online, 1L << 20)) : 1;
}

std::string systemReason(int error) {
  if (error == 0) return "failed";  // a call that set no error number
  if (error == kErrorNotRegularFile) return "not a regular file";
  if (error == kErrorChangedWhileRead) return "changed while it was read";
  // The C locale's texts: diagnostics stay English whatever locale the messages use.
  static const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (english == static_cast<locale_t>(0)) return "error " + std::to_string(error);
  return strerror_l(error, english);
}

namespace {
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
// Global by design: a signal handler can reach nothing else. Atomic, as the threads that
// convert files ahead read it too; lock-free, so the handler may set it.
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may set it");

// Global by design, as the flag above: set while a progress line stands on standard error.
std::atomic<bool> progressLineDrawn{false};

// An end at once leaves no progress line behind on the terminal.
void eraseProgressLineAtOnce() {
  static const char erase[] = "\r\033[K";
  if (progressLineDrawn && write(STDERR_FILENO, erase, sizeof erase - 1) < 0) return;
}

// Only notes the signal; the run notices it and cleans up. A second one ends the process at
// once, by that signal's default action, after removing the files the run holds (the run's
// own clean-up may be what the user wants to cut short).
void onInterrupt(int signal) {
  if (interruptSignal != 0) {
    removeHeldNames();
    eraseProgressLineAtOnce();
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  interruptSignal = signal;
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}
}  // namespace

void noteProgressLineDrawn(bool drawn) { progressLineDrawn = drawn; }

bool standardErrorShowsProgress() {
  if (!isatty(STDERR_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  struct stat out, err;
  if (fstat(STDERR_FILENO, &err) != 0) return false;
  // A closed standard output is not the terminal either.
  return fstat(STDOUT_FILENO, &out) != 0 || out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

int standardErrorColumns() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void startInterruptWatch() {
  // A write to a standard output whose reader went away fails with EPIPE instead of ending
  // the process on the spot: the run then cleans up before it ends by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  for (int signal : kInterrupts) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // A call that the signal comes in is taken up again (a write to a full pipe must not lose
    // its bytes); the run's waits look at the flag by themselves.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

bool interruptRequested() { return interruptSignal != 0; }

void giveBackLargeBlocks() {
#ifdef __GLIBC__
  // A fixed threshold: glibc would otherwise raise it to the largest block freed, and keep
  // every later buffer of that size in its arenas once freed.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

bool fileSizeOf(const std::string& path, uint64_t& size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool hasSeveralNames(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

void noteBrokenOutput() {
  if (interruptSignal == 0) interruptSignal = SIGPIPE;
}

void keepInterruptsFromThisThread() {
  const sigset_t set = interruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void endByInterrupt() {
  const int signal = interruptSignal != 0 ? interruptSignal.load() : SIGTERM;
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}
