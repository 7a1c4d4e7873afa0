// Fuzz target: each input is one FDC file, rewritten by the tool's own per-file procedure
// (the section loop, the placing of each section and the move into place) in a scratch
// folder, twice: the fast way, and the plain way (every line through its state's line
// handler, byte-by-byte searches) with a read buffer of a few bytes and a section memory of a
// few hundred. Both must write the same output and the same messages and count the same files.
// Each way carries its own scan context from one input to the next, as it is carried from
// file to file in a run.
//
// The first byte of an input is not part of the file: its low seven bits modulo 3 choose the
// marker syntax (0 legacy chains, 1 commented chains, 2 element markers), and its top bit
// stands for an earlier output file whose FD number is 3, so that the up-to-date path is
// reached.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "driver/run_outputs.h"
#include "output/message_output.h"
#include "output/message_queue.h"
#include "output/report_file.h"
#include "platform/file_io.h"
#include "recognizer/handler_table.h"
#include "rewriter/line_reader.h"
#include "rewriter/run_options.h"
#include "rewriter/scan_context.h"
#include "fuzz/fuzz_scratch.h"
#include "tests/support/scratch_files.h"
#include "vectors/vector_width.h"

namespace {

const std::string kEarlierOutput = "FD 3\n";

std::string scratchDir;
std::string inPath;
std::string outPath;
FILE* messages = nullptr;

// The scan contexts of the two ways: each carries its fields from input to input.
ScanContext fastContext;
ScanContext plainContext;

// What one way of rewriting an input left.
struct Rewrite {
  int written = 0;
  std::string output;    // empty when there is no output file
  std::string messages;  // standard output
};

Rewrite rewriteOnce(ScanContext& ctx, const std::string& input, bool hadEarlier) {
  writeFile(inPath, input);
  std::filesystem::remove(outPath);
  if (hadEarlier) writeFile(outPath, kEarlierOutput);
  std::rewind(messages);
  if (ftruncate(fileno(messages), 0) != 0) std::abort();

  Rewrite got;
  {
    // A run's queue and placer of its own for each rewrite.
    ReportFile report;
    MessageQueue queue(report);
    RunOutputs outputs(queue);
    got.written = processFdcFile(ctx, inPath, outPath, outputs);
    got.written += outputs.placer.finish();
  }
  std::fflush(messages);
  got.messages = readFile(scratchDir + "/messages");
  if (std::filesystem::exists(outPath)) got.output = readFile(outPath);

  // The input is never written, nothing but the output is left beside it, and an output not
  // counted as written is the previous one.
  if (readFile(inPath) != input) std::abort();
  for (const std::string& name : filesIn(scratchDir))
    if (name != "in.fdc" && name != "out.fdc" && name != "messages") std::abort();
  const bool keptPrevious = hadEarlier ? got.output == kEarlierOutput
                                       : !std::filesystem::exists(outPath);
  if (got.written != 1 && (got.written != 0 || !keptPrevious)) std::abort();
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratchDir = startFuzzScratch(messages);
  inPath = scratchDir + "/in.fdc";
  outPath = scratchDir + "/out.fdc";
  fastContext.generatorVersion = plainContext.generatorVersion = "6.5.341.0";
  fastContext.handlers = scanHandlers(ScanMode::Fast);
  plainContext.handlers = scanHandlers(ScanMode::Plain);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const MarkerDialect dialect = static_cast<MarkerDialect>((data[0] & 0x7f) % 3);
  const bool hadEarlier = (data[0] & 0x80) != 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  fastContext.dialect = plainContext.dialect = dialect;
  changeRunOptions() = RunOptions();
  useVectorWidth(bestVectorWidth());
  const Rewrite fast = rewriteOnce(fastContext, input, hadEarlier);

  // The plain way, with buffers so small that lines straddle refills and sections go to
  // their temporary files; the sizes vary with the input so that the edges fall elsewhere.
  changeRunOptions().scan = ScanMode::Plain;
  changeRunOptions().readBufferSize = 1 + size % 61;
  changeRunOptions().sectionMemoryLimit = 1 + size % 509;
  useVectorWidth(VectorWidth::Scalar);
  const Rewrite plain = rewriteOnce(plainContext, input, hadEarlier);

  if (fast.written != plain.written || fast.output != plain.output ||
      fast.messages != plain.messages)
    std::abort();
  return 0;
}
