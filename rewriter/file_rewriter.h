// Turns one input FDC file into its output file: the up-to-date test, the section loop with
// its state dispatch, the header line of each section, and the placing of the sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"

// Rewrites `inPath` into `outPath`. The new output is moved into place by the placing
// thread; returns the count of outputs, this file's or earlier ones', whose move succeeded
// by now. finishPlacements (rewriter/durable_placement.h) settles the rest.
int processFdcFile(const std::string& inPath, const std::string& outPath);

// The number after the first line starting "FD " in the file, by its whole value (as
// fdNumber gives it); absent when the file cannot be opened, has no such line, or no number
// follows.
std::optional<std::string> readFdNumber(const std::string& path);

// Reads one section of `in`, handing each line to the handler of the current state, and
// writes the section to `out`. When it returns, the last line read (as its handler left it)
// is in the scan context's lineBuffer and the held line has bytes of its own.
SectionResult scanSection(LineReader& in, OutputStream& out);

// Hands one line to the line handler of the current state.
void dispatchLine(std::string_view& line, OutputStream& out);

// Writes the section's header line with the generator name and version, and starts the
// section: its counters go back to zero.
void writeHeaderLine(std::string_view line, OutputStream& out);

