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

// How a scan of lines ended.
enum class LinesEnd {
  Input,     // the input (or the bytes the reader was given) ended
  Stop,      // the reader stopped where the section goes on in parts
  Header,    // a header line starts the next section
  UpToDate,  // the section's output is up to date
};

// Hands each line of `in` to the handler of the current state in the context's table,
// writing to `out`, until the lines end; `line` is then the last line read, as its handler
// left it. Whoever reads the lines goes on from where it ended.
LinesEnd scanLines(ScanContext& ctx, LineReader& in, OutputStream& out, std::string_view& line);

// Reads one section of `in`, handing each line to the handler of the current state in the
// context's table, and writes the section to `out`. When it returns, the last line read (as
// its handler left it) is in the scan context's lineBuffer and the held line has bytes of
// its own.
SectionResult scanSection(ScanContext& ctx, LineReader& in, OutputStream& out);

// Writes the section's header line with the generator name and version, and starts the
// section: its counters go back to zero.
void writeHeaderLine(ScanContext& ctx, std::string_view line, OutputStream& out);
