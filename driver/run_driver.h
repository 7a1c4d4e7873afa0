// The run: arguments, catalogue, version and dialect, the search for FDC files, one
// rewrite per file, the report file and the total.
#pragma once

#include <memory>

#include "output/message_queue.h"
#include "output/progress_line.h"
#include "output/report_file.h"
#include "output/run_summary.h"
#include "driver/run_outputs.h"
#include "driver/strict_status.h"
#include "rewriter/scan_context.h"

// What a run owns: its report, its messages (held back while outputs
// wait), the outputs' placer and memory, handed down to each file's rewrite, and what its
// exit status reads. The entry point keeps it, so that an interrupted run or one out of
// memory can end its placing, and so that the status is told once the run has ended.
struct Run {
  ScanContext scan;  // the scan of the run's files, one after the other
  ReportFile report;
  MessageQueue messages{report};
  RunOutputs outputs{messages};
  StrictStatus status;
  int jobs = 1;  // files converted side by side
  bool committed = false;  // the report has its final name: the run ends as its own
  std::unique_ptr<RunSummary> summary;  // "--json FILE": the summary for machines, or null
  bool summaryDone = false;             // placed, or told why it could not be
  ProgressFollower progress;  // moves the progress line on, where standard error shows one
};

// Places the run's summary, if it has one and it is not placed yet, with the status a strict
// run ends with; a summary that cannot be placed is said on standard error.
void placeSummary(Run& run, int updated);

// Runs the tool; returns the number of files updated, or -1 for a rejected version.
int runTarvexCov(int argc, char** argv, Run& run);
