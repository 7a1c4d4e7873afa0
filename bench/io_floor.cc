// io-floor: the I/O that converting a folder cannot do without, and nothing else, so that the
// benchmark can set TarvexCov's time beside the floor of each shape of its output:
//   stream     each file read once and written once to a new file, one fdatasync, a rename;
//   two-pass   each file read once and written to a spill file, then copied into a second
//              new file by the system with a few bytes written in between (where a deferred
//              section's records go), the spill removed, one fdatasync of that file, a rename.
// As the durable copy does, every file is written first and then each is synced, which lets
// the disk take many small files at once; then come the renames and one sync of the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kReadSize = 64 << 10;    // the tool's input reads
constexpr size_t kWriteSize = 256 << 10;  // the tool's output writes
constexpr size_t kSpillSize = 4 << 20;    // the tool's section memory, written when full
constexpr size_t kHeadBytes = 4096;       // what stands before the inserted bytes

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

int createNew(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  return fd;
}

void writeAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size != 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) fail(path);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Reads `in` in the tool's reads and writes it to `out` whenever `flushAt` bytes gathered.
void pour(const std::string& in, int out, const std::string& outPath, size_t flushAt) {
  const int fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(in);
  std::vector<char> buffer(flushAt + kReadSize);
  size_t used = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data() + used, kReadSize);
    if (n < 0) fail(in);
    used += static_cast<size_t>(n);
    if (used >= flushAt || (n == 0 && used != 0)) {
      writeAll(out, buffer.data(), used, outPath);
      used = 0;
    }
    if (n == 0) break;
  }
  close(fd);
}

void copyRange(int from, off_t offset, size_t length, int to, const std::string& path) {
  while (length != 0) {
    const ssize_t n = copy_file_range(from, &offset, to, nullptr, length, 0);
    if (n <= 0) fail(path);
    length -= static_cast<size_t>(n);
  }
}

void closeFile(int fd, const std::string& path) {
  if (close(fd) != 0) fail(path);
}

// Makes the written file durable, from a descriptor of its own: the files are written first
// and closed, so that a folder of any size stays within the descriptor limit.
void syncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fdatasync(fd) != 0) fail(path);
  closeFile(fd, path);
}

void stream(const std::string& in, const std::string& work) {
  const int fd = createNew(work);
  pour(in, fd, work, kWriteSize);
  closeFile(fd, work);
}

void twoPass(const std::string& in, const std::string& work) {
  const std::string spillPath = work + "_";
  const int spill = open(spillPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (spill < 0) fail(spillPath);
  pour(in, spill, spillPath, kSpillSize);
  struct stat st;
  if (fstat(spill, &st) != 0) fail(spillPath);
  const size_t size = static_cast<size_t>(st.st_size);
  const size_t head = std::min(size, kHeadBytes);
  const int fd = createNew(work);
  copyRange(spill, 0, head, fd, work);
  static const char records[] = "STATE records stand here\n";
  writeAll(fd, records, sizeof records - 1, work);
  copyRange(spill, static_cast<off_t>(head), size - head, fd, work);
  closeFile(fd, work);
  closeFile(spill, spillPath);
  if (unlink(spillPath.c_str()) != 0) fail(spillPath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "stream") != 0 && std::strcmp(argv[1], "two-pass") != 0)) {
    std::fputs("usage: io-floor stream|two-pass DIR_IN DIR_OUT\n", stderr);
    return 2;
  }
  const bool two = std::strcmp(argv[1], "two-pass") == 0;
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(argv[2]))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::string in = argv[2];
  const std::string out = argv[3];
  const auto workPath = [&](const std::string& name) { return out + "/" + name + "~"; };
  for (const std::string& name : names) {
    if (two)
      twoPass(in + "/" + name, workPath(name));
    else
      stream(in + "/" + name, workPath(name));
  }
  for (const std::string& name : names) syncFile(workPath(name));
  for (const std::string& name : names)
    if (std::rename(workPath(name).c_str(), (out + "/" + name).c_str()) != 0) fail(name);
  const int dir = open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) fail(out);
  close(dir);
  return 0;
}
