// Fuzz target: each input is one FDC file, rewritten by the tool's own per-file procedure
// (the section loop, the placing of each section and the move into place) in a scratch
// folder, with the scan context carried from one input to the next as it is from file to
// file in a run.
//
// The first byte of an input is not part of the file: its low seven bits modulo 3 choose the
// marker syntax (0 legacy chains, 1 commented chains, 2 element markers), and its top bit
// stands for an earlier output file whose FD number is 3, so that the up-to-date path is
// reached.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/message_output.h"
#include "platform/file_io.h"
#include "rewriter/fdc_records.h"
#include "rewriter/durable_placement.h"
#include "rewriter/file_rewriter.h"
#include "rewriter/scan_context.h"
#include "tests/support/scratch_files.h"

namespace {

const std::string kEarlierOutput = "FD 3\n";

std::string scratchDir;
std::string inPath;
std::string outPath;

void removeScratchDir() { std::filesystem::remove_all(scratchDir); }

// The previous output as the rewrite must leave it when it does not replace it.
bool keptPrevious(const std::string& output, bool hadEarlier) {
  return hadEarlier ? output == kEarlierOutput : !std::filesystem::exists(outPath);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  messageOutput = std::fopen("/dev/null", "wb");
  scanContext.generatorVersion = "6.5.341.0";
  // Files in memory where the system has a memory file system.
  struct stat shm;
  scratchDir = makeScratchDir(stat("/dev/shm", &shm) == 0 ? "/dev/shm" : "");
  if (scratchDir.empty()) std::abort();
  std::atexit(removeScratchDir);
  inPath = scratchDir + "/in.fdc";
  outPath = scratchDir + "/out.fdc";
  // Durability is not what is fuzzed, and a sync for every input would slow the run down to
  // the disk's pace: the sync only flushes, and writing back early is left out.
  fileHooks.sync = [](FILE* file) { return platformFileHooks.flush(file); };
  fileHooks.startWriteback = [](FILE*) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  scanContext.dialect = static_cast<MarkerDialect>((data[0] & 0x7f) % 3);
  const bool hadEarlier = (data[0] & 0x80) != 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  writeFile(inPath, input);
  std::filesystem::remove(outPath);
  if (hadEarlier) writeFile(outPath, kEarlierOutput);

  const int written = processFdcFile(inPath, outPath) + finishPlacements();

  // The input is never written, nothing but the output is left beside it, and the output is
  // either the previous one or a new one, which closes the node tree of each placed section.
  // (Not always as its last bytes: a last input line without a line feed that starts like a
  // capsule record gets its STATE records after the closing.)
  if (readFile(inPath) != input) std::abort();
  for (const std::string& name : filesIn(scratchDir))
    if (name != "in.fdc" && name != "out.fdc") std::abort();
  const std::string output = readFile(outPath);
  if (written == 1) {
    if (output.find(TreeEnd) == std::string::npos) std::abort();
  } else if (written != 0 || !keptPrevious(output, hadEarlier)) {
    std::abort();
  }
  return 0;
}
