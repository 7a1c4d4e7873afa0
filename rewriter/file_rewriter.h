// Turns one input FDC file into its output file: the checks before it is read, the sections
// scanned one after the other (rewriter/section_loop.h), each placed into the new output
// (rewriter/output_assembly.h), and each section's message.
#pragma once

#include <string>

#include "output/message_queue.h"
#include "output/durable_placement.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_memory.h"

// What the rewriting of a run's files keeps from one file to the next: the placer, which
// holds the run's queue of messages, and the memory sections are assembled in. The run
// owns it.
struct RunOutputs {
  explicit RunOutputs(MessageQueue& messages) : placer(messages) {}
  DurablePlacer placer;
  OutputMemory memory;
};

// Rewrites `inPath` into `outPath`, scanning with `ctx`. The new output is moved into place
// by the run's placer; returns the count of outputs, this file's or earlier ones', whose move
// succeeded by now. The placer's finish settles the rest.
int processFdcFile(ScanContext& ctx, const std::string& inPath, const std::string& outPath,
                   RunOutputs& outputs);

// The same through any output side, assembling in `memory`.
int processFdcFile(ScanContext& ctx, const std::string& inPath, const std::string& outPath,
                   OutputSide& side, OutputMemory& memory);
