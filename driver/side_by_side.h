// Files converted side by side: worker threads convert the files ahead of the one whose turn
// it is, each from the fresh state of the fields that carry from file to file. In its turn a
// file's result is kept when no field it read before setting it holds, in the state the file
// before it really left, anything but the fresh value; otherwise, or when the worker had to
// give it up, the file is converted again in its turn. What the user sees and what lands on
// disk is what converting the files one after the other gives.
#pragma once

#include <string>
#include <vector>

#include "driver/run_outputs.h"
#include "output/report_file.h"
#include "rewriter/scan_context.h"

// Converts the files `names` of `dirIn` into `dirOut`: each in its turn on the calling
// thread, from the run's real scan state `scan`, and, with more than one job, files ahead of
// it on worker threads beside it; returns the count of files updated by now, as converting
// them in turn would. The placer's finish settles the rest. What it works with is the run's:
// the report, opened before each file, and the outputs, whose placer holds the queue of
// messages.
int convertSideBySide(const std::vector<std::string>& names, const std::string& dirIn,
                      const std::string& dirOut, int jobs, ScanContext& scan,
                      ReportFile& report, RunOutputs& outputs);

// The most files converted at once on this machine, whatever "--jobs" asks: as many as the
// limit of open files allows, up to the largest count "--jobs" takes.
int mostFilesAtOnce();

// The input bytes, in MiB, that the files converted ahead of their turn may hold at once.
int aheadInputMiB();
