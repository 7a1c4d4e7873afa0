// Fuzz target: each input is a folder of FDC files, converted by the run's own loop twice, in
// a scratch folder: with one job, each file in its turn, and with eight, the files after the
// first converted ahead by workers. Both must show the same messages, leave the same outputs
// and report, and count the same files, as files hand their carried fields to the next.
//
// The first byte of an input is not part of the files: its low seven bits modulo 3 choose the
// marker syntax (0 legacy chains, 1 commented chains, 2 element markers). The rest is cut into
// files at each byte 0x1e (at most 16 files, named in the order they stand); a file whose
// first byte is 0x1f also has an earlier output, "FD 3", so that the up-to-date path is
// reached.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "output/message_output.h"
#include "driver/run_driver.h"
#include "driver/run_settings.h"
#include "driver/side_by_side.h"
#include "platform/file_io.h"
#include "platform/platform.h"
#include "recognizer/handler_table.h"
#include "fuzz/fuzz_scratch.h"
#include "tests/support/scratch_files.h"

namespace {

constexpr char kFileBreak = '\x1e';
constexpr char kEarlierOutputMark = '\x1f';
constexpr size_t kMostFiles = 16;

std::string scratchDir;
FILE* messages = nullptr;

// What one run over the folder left.
struct FolderRun {
  int updated = 0;
  std::string messages;  // standard output
  std::string report;
  std::vector<std::string> outputs;  // each output file's bytes, by name
};

FolderRun convertFolder(const std::vector<std::string>& files, MarkerDialect dialect,
                        int jobs) {
  const std::string in = scratchDir + "/in", out = scratchDir + "/out";
  std::filesystem::remove_all(in);
  std::filesystem::remove_all(out);
  std::filesystem::create_directory(in);
  std::filesystem::create_directory(out);
  std::vector<std::string> names, inputs;
  for (size_t i = 0; i < files.size(); ++i) {
    names.push_back("f" + std::to_string(10 + i) + ".fdc");
    inputs.push_back(files[i]);
    if (!files[i].empty() && files[i][0] == kEarlierOutputMark) {
      inputs.back().erase(0, 1);
      writeFile(out + "/" + names.back(), "FD 3\n");
    }
    writeFile(in + "/" + names.back(), inputs.back());
  }
  std::rewind(messages);
  if (ftruncate(fileno(messages), 0) != 0) std::abort();

  FolderRun got;
  {
    Run run;
    run.jobs = jobs;
    run.scan.dialect = dialect;
    run.scan.generatorVersion = "6.5.341.0";
    run.scan.handlers = scanHandlers(ScanMode::Fast);
    got.updated = convertSideBySide(names, in, out, run.jobs, run.scan, run.report, run.outputs);
    got.updated += run.outputs.placer.finish();
    run.report.close();
  }
  std::fflush(messages);
  got.messages = readFile(scratchDir + "/messages");
  got.report = readFile(in + "/tvxcovstat.cov");
  for (size_t i = 0; i < names.size(); ++i) {
    // The inputs are never written.
    if (readFile(in + "/" + names[i]) != inputs[i]) std::abort();
    const std::string output = out + "/" + names[i];
    got.outputs.push_back(std::filesystem::exists(output) ? readFile(output) : "(none)");
  }
  // Nothing but the outputs is left beside them.
  for (const std::string& name : filesIn(out))
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".fdc") != 0) std::abort();
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  readRunSettings();
  scratchDir = startFuzzScratch(messages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const MarkerDialect dialect = static_cast<MarkerDialect>((data[0] & 0x7f) % 3);
  std::vector<std::string> files(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] != static_cast<uint8_t>(kFileBreak)) {
      files.back() += static_cast<char>(data[i]);
    } else if (files.size() < kMostFiles) {
      files.emplace_back();
    }
  }
  const FolderRun inTurn = convertFolder(files, dialect, 1);
  const FolderRun sideBySide = convertFolder(files, dialect, 8);
  if (inTurn.updated != sideBySide.updated || inTurn.messages != sideBySide.messages ||
      inTurn.report != sideBySide.report || inTurn.outputs != sideBySide.outputs)
    std::abort();
  return 0;
}
