// Entry point of TarvexCov: runs the tool and turns the count of updated files (or, with
// "--strict", how the run went) into the process exit status.
#include <cstdio>
#include <new>

#include "output/message_output.h"
#include "output/progress_line.h"
#include "driver/run_driver.h"
#include "driver/run_settings.h"
#include "driver/strict_status.h"
#include "driver/translation.h"
#include "platform/platform.h"
#include "rewriter/scan_context.h"

int main(int argc, char** argv) {
  int count = -1;
  readRunSettings();
  startInterruptWatch();
  Run run;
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
    run.outputs.placer.finish();
    run.report.discard();
    if (run.summary) run.summary->discard();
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
    flushMessageOutput();
    endByInterrupt();
  }
  // A run that ended before its report (a rejected version) still tells its summary.
  stopProgressLine();
  placeSummary(run, count);
  stopTranslation();
  return runExitStatus(run.status, run.messages, count);
}
