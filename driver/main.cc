// Entry point of TarvexCov: runs the tool and turns the count of updated files (or, with
// "--strict", how the run went) into the process exit status.
#include <cstdio>
#include <cstring>
#include <new>

#include "output/message_output.h"
#include "output/progress_line.h"
#include "driver/run_driver.h"
#include "driver/run_settings.h"
#include "driver/strict_status.h"
#include "driver/translation.h"
#include "platform/platform.h"
#include "rewriter/scan_context.h"

namespace {

// True when "--strict" stands among the options (before any "--"): read without memory, for
// a run that has none left to read its arguments with.
bool strictAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--strict") == 0) return true;
  }
  return false;
}

// The run, from its settings to its exit status; whatever it created is gone when it returns
// or throws, but for the folders of the run's own.
int runToTheEnd(int argc, char** argv) {
  readRunSettings();
  startInterruptWatch();
  Run run;
  int count = -1;
  try {
    count = runTarvexCov(argc, argv, run);
  } catch (const RunInterrupted&) {
    // Interrupted: the file in progress went with its temporary and working files as the
    // scan unwound; outputs already being placed are finished, the others removed. No
    // report takes its final name and no total is told; standard output ends with the
    // complete messages printed so far. Then the tool ends as the interrupt ends a program.
    stopProgressLine();
    run.outputs.placer.abandon();
    run.report.discard();
    if (run.summary) run.summary->discard();
    removeOwnFolders();
    flushMessageOutput();
    endByInterrupt();
  } catch (const std::bad_alloc&) {
    // Out of memory: no working file is left behind, no output is half-written, and the
    // incomplete report does not take the final name. The application object goes before
    // the process exits, as at the end of a whole run: left to the exit handlers, it
    // would outlive the library state it needs. The element lists, which hold most of the
    // memory, are let go first so that this clean-up has room.
    stopProgressLine();
    emptyList(run.scan.stateList);
    emptyList(run.scan.transitionList);
    run.report.discard();
    if (run.summary) run.summary->discard();
    // Before its arguments are read, a run learns from them only whether it is strict.
    if (!run.status.strict) run.status.strict = strictAsked(argc, argv);
    run.outputs.placer.finish();
    stopTranslation();
    noteNothingDone(run.status, "out of memory");
    return runExitStatus(run.status, run.messages, -1);
  }
  // An interrupt that came once nothing was left to stop, before the run's commit point: the
  // work is done, but the caller (a shell loop, a build) still learns that the tool was
  // interrupted. Once the report has its final name, the run ends as its own.
  if (interruptRequested() && !run.committed) {
    stopProgressLine();
    if (run.summary) run.summary->discard();
    removeOwnFolders();
    flushMessageOutput();
    endByInterrupt();
  }
  // A run that ended before its report (a rejected version) still tells its summary.
  stopProgressLine();
  placeSummary(run, count);
  stopTranslation();
  return runExitStatus(run.status, run.messages, count);
}

}  // namespace

int main(int argc, char** argv) {
  limitThreadStacks();
  int status;
  try {
    status = runToTheEnd(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory ran out where the run could not tell it itself: while it started (settings,
    // catalogue, arguments) or while it ended one out of memory. Everything it created went
    // as it unwound; the status is that of a run out of memory.
    stopTranslation();
    std::fflush(stdout);
    const bool strict = strictAsked(argc, argv);
    if (strict) std::fputs("TarvexCov: out of memory\n", stderr);
    status = strict ? 2 : exitStatusFor(-1);
  }
  removeOwnFolders();
  return status;
}
