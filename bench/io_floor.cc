// io-floor: the I/O that converting a folder cannot do without, and nothing else, so that the
// benchmark can set TarvexCov's time beside the floor of each shape of its output:
//   stream     each file read once and written once to a new file, one fdatasync, a rename;
//   two-pass   each file read once and written to a spill file, then copied into a second
//              new file by the system with a few bytes written in between (where a deferred
//              section's records go), the spill removed, one fdatasync of that file, a rename.
// As the durable copy does, every file is written first and then each is synced, which lets
// the disk take many small files at once; then come the renames and one sync of the folder.
//   placing W T G  what placing many small files costs under the tool's rules and nothing
//              else: W writers each read an input and write it to a new file, its write-back
//              started; one placing thread takes them in groups of up to G, syncs the files
//              of a group on T threads, renames them and syncs the folder after each group;
//              at most 64 files wait for it, as in the tool.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

std::vector<std::string> sortedNames(const char* dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void syncFolder(const std::string& out) {
  const int dir = open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) fail(out);
  close(dir);
}

// The placing shape: file i written by writer i % writers, placed in order by one thread in
// groups, the files of a group synced on `syncers` threads (the placing thread among them).
class Placing {
 public:
  static constexpr size_t kMostWaiting = 64;

  Placing(const std::string& in, const std::string& out, std::vector<std::string> names,
          unsigned writers, unsigned syncers, size_t group)
      : in_(in), out_(out), names_(std::move(names)), fds_(names_.size(), -1),
        group_(std::max<size_t>(group, 1)), helpers_(std::max(syncers, 1u) - 1) {
    std::vector<std::thread> threads;
    writers = std::max(writers, 1u);
    for (unsigned w = 0; w < writers; ++w) threads.emplace_back(&Placing::write, this, w, writers);
    for (size_t h = 0; h < helpers_; ++h) threads.emplace_back(&Placing::help, this);
    place();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads) t.join();
  }

 private:
  std::string work(size_t i) const { return out_ + "/" + names_[i] + "~"; }

  void write(size_t first, size_t step) {
    for (size_t i = first; i < names_.size(); i += step) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return i < placed_ + kMostWaiting; });
      }
      const int fd = createNew(work(i));
      pour(in_ + "/" + names_[i], fd, work(i), kWriteSize);
      sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      std::lock_guard<std::mutex> lock(mutex_);
      fds_[i] = fd;
      while (written_ < names_.size() && fds_[written_] >= 0) ++written_;
      changed_.notify_all();
    }
  }

  void syncSome() {
    for (size_t i = next_++; i < to_; i = next_++)
      if (fdatasync(fds_[i]) != 0 || close(fds_[i]) != 0) fail(work(i));
  }

  void help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (uint64_t seen = 0;; seen = serial_) {
      changed_.wait(lock, [&] { return stopping_ || serial_ != seen; });
      if (stopping_) return;
      lock.unlock();
      syncSome();
      lock.lock();
      if (--busy_ == 0) changed_.notify_all();
    }
  }

  // Each group: gathered for up to 3 ms, synced, renamed, then the folder synced.
  void place() {
    for (size_t from = 0; from < names_.size();) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return written_ > from; });
      changed_.wait_for(lock, std::chrono::milliseconds(3),
                        [&] { return written_ >= std::min(names_.size(), from + group_); });
      to_ = std::min(written_, from + group_);
      next_ = from;
      busy_ = helpers_;
      ++serial_;
      changed_.notify_all();
      lock.unlock();
      syncSome();
      lock.lock();
      changed_.wait(lock, [&] { return busy_ == 0; });
      lock.unlock();
      for (size_t i = from; i < to_; ++i)
        if (std::rename(work(i).c_str(), (out_ + "/" + names_[i]).c_str()) != 0) fail(names_[i]);
      syncFolder(out_);
      lock.lock();
      from = to_;
      placed_ = from;
      changed_.notify_all();
    }
  }

  const std::string in_, out_;
  const std::vector<std::string> names_;
  std::vector<int> fds_;  // under mutex_ while written; the group's read by its syncers
  const size_t group_;
  const size_t helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t written_ = 0;  // files before it are all written
  size_t placed_ = 0;   // files before it are all placed
  size_t to_ = 0;       // the end of the group being synced
  std::atomic<size_t> next_{0};
  uint64_t serial_ = 0;
  size_t busy_ = 0;
  bool stopping_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const bool placing = argc == 7 && std::strcmp(argv[1], "placing") == 0;
  if (!placing && (argc != 4 || (std::strcmp(argv[1], "stream") != 0 &&
                                 std::strcmp(argv[1], "two-pass") != 0))) {
    std::fputs("usage: io-floor stream|two-pass DIR_IN DIR_OUT\n"
               "       io-floor placing WRITERS SYNCERS GROUP DIR_IN DIR_OUT\n", stderr);
    return 2;
  }
  if (placing) {
    Placing(argv[5], argv[6], sortedNames(argv[5]), std::atoi(argv[2]), std::atoi(argv[3]),
            std::atoi(argv[4]));
    return 0;
  }
  const bool two = std::strcmp(argv[1], "two-pass") == 0;
  const std::vector<std::string> names = sortedNames(argv[2]);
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
  syncFolder(out);
  return 0;
}
