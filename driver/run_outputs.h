// What the rewriting of a run's files keeps from one file to the next: the placer, which
// holds the run's queue of messages, and the memory sections are assembled in.
#pragma once

#include <string>

#include "output/durable_placement.h"
#include "output/message_queue.h"
#include "rewriter/file_rewriter.h"
#include "rewriter/section_memory.h"

// The run owns it and hands its placer and memory to each file's rewrite.
struct RunOutputs {
  explicit RunOutputs(MessageQueue& messages) : placer(messages) {}
  DurablePlacer placer;
  OutputMemory memory;
};

// Rewrites `inPath` into `outPath` in its turn: the new output goes to the run's placer.
inline int processFdcFile(ScanContext& ctx, const std::string& inPath,
                          const std::string& outPath, RunOutputs& outputs) {
  return processFdcFile(ctx, inPath, outPath, outputs.placer, outputs.memory);
}
