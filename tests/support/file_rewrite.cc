// Test support: one input file rewritten on disk, with a run's queue and placer of its own.
#include "tests/support/file_rewrite.h"

#include <filesystem>
#include <new>

#include "driver/run_outputs.h"
#include "output/report_file.h"
#include "platform/file_io.h"
#include "tests/support/scan_harness.h"
#include "tests/support/scratch_files.h"

RewriteOutcome rewriteFile(const std::string& inPath, const std::string& outPath) {
  startScan(MarkerDialect::ElementMarkers, ScanState::Header);
  RewriteOutcome outcome;
  {
    CapturedMessages captured;
    ReportFile report;
    MessageQueue messages(report);
    RunOutputs outputs(messages);
    try {
      outcome.written = processFdcFile(scanContext, inPath, outPath, outputs);
      outcome.written += outputs.placer.finish();
    } catch (const std::bad_alloc&) {
      // What the entry point does when memory runs out.
      outputs.placer.finish();
      outcome.written = -1;
    }
    changeFileHooks() = platformFileHooks;
    outcome.messages = captured.text();
  }
  outcome.output = readFile(outPath);
  outcome.input = readFile(inPath);
  outcome.outNames = filesIn(std::filesystem::path(outPath).parent_path().string());
  return outcome;
}
