// Turns one input FDC file into its output file: the checks before it is read, the sections
// scanned one after the other (rewriter/section_loop.h), each placed into the new output
// (rewriter/output_assembly.h), and each section's message.
#pragma once

#include <string>

#include "output/output_side.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_memory.h"

// Rewrites `inPath` into `outPath`, scanning with `ctx` and assembling in `memory`. The new
// output is handed to `side`: the run's placer moves it into place, a file converted ahead
// keeps it for its turn. Returns the count of outputs, this file's or earlier ones', whose
// move succeeded by now; the placer's finish settles the rest.
int processFdcFile(ScanContext& ctx, const std::string& inPath, const std::string& outPath,
                   OutputSide& side, OutputMemory& memory);
