// The section loop: the up-to-date test's FD number, the scan of one section line by line
// with its state dispatch, and the header line of each section.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"

class OutputSide;

// The number after the first line starting "FD " in the file, by its whole value (as
// fdNumber gives it); absent when the file cannot be opened, has no such line, or no number
// follows. The file is opened through the placer, which makes room when descriptors run out.
std::optional<std::string> readFdNumber(const std::string& path, OutputSide& placer);

// Reads one section of `in`, handing each line to the handler of the current state in the
// context's table, and writes the section to `out`. When it returns, the last line read (as
// its handler left it) is in the scan context's lineBuffer and the held line has bytes of
// its own.
SectionResult scanSection(ScanContext& ctx, LineReader& in, OutputStream& out);

// Writes the section's header line with the generator name and version, and starts the
// section: its counters go back to zero.
void writeHeaderLine(ScanContext& ctx, std::string_view line, OutputStream& out);
