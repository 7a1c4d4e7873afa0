// The platform layer on POSIX systems: "/" paths, a sorted directory search that ignores the
// case of ".fdc", binary-mode files (lines end as they are stored), and rename(2) moves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/stdio_calls.h"
#include "platform/platform.h"

const char kPathSeparator = '/';

namespace {

FILE* posixOpen(const char* path, const char* mode) { return std::fopen(path, mode); }

bool posixSync(FILE* file) {
  int fd = fileno(file);
  if (fd < 0) return true;  // a stream without a descriptor (memory) has nothing to sync
  if (fdatasync(fd) == 0) return true;
  return errno == EINVAL || errno == EROFS;  // special files cannot be synced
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
    const size_t chunk = static_cast<size_t>(std::min<unsigned long long>(length - copied, 1ull << 30));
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

bool endsWithFdc(const std::string& name) {
  if (name.size() < 4) return false;
  static const char kSuffix[] = ".fdc";
  for (size_t i = 0; i < 4; ++i) {
    char c = name[name.size() - 4 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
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

}  // namespace

const FileHooks platformFileHooks = {posixOpen,      stdioRead,    stdioWrite,
                                     stdioFlush,     posixSync,    stdioClose,
                                     stdioRemove,    posixReplace, posixRenameNoReplace,
                                     posixCopyRange, posixStartWriteback};
FileHooks fileHooks = platformFileHooks;

std::vector<std::string> findFdcFiles(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(fs::path(dir), error);
  if (error) return names;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::string name = it->path().filename().native();
    if (!endsWithFdc(name)) continue;
    std::error_code statError;
    if (fs::is_directory(it->path(), statError)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FILE* openInputFile(const std::string& path) { return fileHooks.open(path.c_str(), "rb"); }

FILE* createTemporaryFile(const std::string& path) {
  return fileHooks.open(path.c_str(), "w+b");
}

const bool kTemporaryFileIsOutputText = true;

// Created exclusively: an existing name (a link included) is never followed.
const char kWorkingFileMode[] = "wbx";

FILE* createReportFile(const std::string& path) { return fileHooks.open(path.c_str(), "wb"); }

int exitStatusFor(int count) {
  // A POSIX exit status has 8 bits: 255 stays for the rejected version.
  if (count < 0) return 255;
  return count > 254 ? 254 : count;
}
