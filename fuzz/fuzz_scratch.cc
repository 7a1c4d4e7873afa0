// The fuzz targets' scratch folder, captured messages and hooks.
#include "fuzz/fuzz_scratch.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "output/message_output.h"
#include "platform/file_io.h"
#include "tests/support/scratch_files.h"

namespace {
std::string scratchDir;
void removeScratchDir() { std::filesystem::remove_all(scratchDir); }
}  // namespace

std::string startFuzzScratch(FILE*& messages) {
  struct stat shm;
  scratchDir = makeScratchDir(stat("/dev/shm", &shm) == 0 ? "/dev/shm" : "");
  if (scratchDir.empty()) std::abort();
  std::atexit(removeScratchDir);
  messages = std::fopen((scratchDir + "/messages").c_str(), "w+b");
  if (messages == nullptr) std::abort();
  useMessageOutput(messages);
  // Durability is not what is fuzzed, and a sync for every input would slow the run down to
  // the disk's pace: the sync only flushes, and writing back early is left out.
  changeFileHooks().sync = [](FILE* file) { return platformFileHooks.flush(file); };
  changeFileHooks().startWriteback = [](FILE*) {};
  changeFileHooks().syncBehind = nullptr;
  return scratchDir;
}
