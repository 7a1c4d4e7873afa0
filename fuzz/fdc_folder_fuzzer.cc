// Fuzz target: each input is a folder of FDC files, converted by the run's own loop three
// times, in a scratch folder: with one job, each file in its turn; with eight, the files after
// the first converted ahead by workers; and with eight and parts of a few bytes, so that the
// workers also recognise nearly every line of a section in its turn as a part. All must show
// the same messages and diagnostics, leave the same outputs and report, and count the same
// files, as files hand their carried fields to the next and parts to the part after them.
//
// The first byte of an input is not part of the files: its low seven bits modulo 3 choose the
// marker syntax (0 legacy chains, 1 commented chains, 2 element markers), and its top bit the
// size of the parts (1 or 13 bytes). The rest is cut into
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

#include "output/diagnostics.h"
#include "output/message_output.h"
#include "driver/run_driver.h"
#include "driver/run_settings.h"
#include "driver/side_by_side.h"
#include "platform/file_io.h"
#include "platform/platform.h"
#include "recognizer/handler_table.h"
#include "rewriter/run_options.h"
#include "fuzz/fuzz_scratch.h"
#include "tests/support/scratch_files.h"

namespace {

constexpr char kFileBreak = '\x1e';
constexpr char kEarlierOutputMark = '\x1f';
constexpr size_t kMostFiles = 16;

std::string scratchDir;
FILE* messages = nullptr;
FILE* diagnostics = nullptr;

// What one run over the folder left.
struct FolderRun {
  int updated = 0;
  std::string messages;  // standard output
  std::string diagnostics;  // standard error
  std::string report;
  std::vector<std::string> outputs;  // each output file's bytes, by name
};

FolderRun convertFolder(const std::vector<std::string>& files, MarkerDialect dialect,
                        int jobs, size_t partSize) {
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
  for (FILE* captured : {messages, diagnostics}) {
    std::rewind(captured);
    if (ftruncate(fileno(captured), 0) != 0) std::abort();
  }
  changeRunOptions().partSize = partSize;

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
  changeRunOptions().partSize = RunOptions().partSize;
  std::fflush(messages);
  std::fflush(diagnostics);
  got.messages = readFile(scratchDir + "/messages");
  got.diagnostics = readFile(scratchDir + "/diagnostics");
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
  diagnostics = std::fopen((scratchDir + "/diagnostics").c_str(), "w+b");
  if (diagnostics == nullptr) std::abort();
  useDiagnosticOutput(diagnostics);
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
  const size_t partSize = (data[0] & 0x80) != 0 ? 13 : 1;
  const FolderRun inTurn = convertFolder(files, dialect, 1, RunOptions().partSize);
  const FolderRun sideBySide = convertFolder(files, dialect, 8, RunOptions().partSize);
  const FolderRun inParts = convertFolder(files, dialect, 8, partSize);
  for (const FolderRun* other : {&sideBySide, &inParts})
    if (inTurn.updated != other->updated || inTurn.messages != other->messages ||
        inTurn.diagnostics != other->diagnostics || inTurn.report != other->report ||
        inTurn.outputs != other->outputs)
      std::abort();
  return 0;
}
