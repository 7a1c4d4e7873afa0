// The handler of the node tree's body: recognises the generator's markers and starts every
// model element, and ends the section at the next header line.
#pragma once

#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_handlers.h"

// Any body line: every marker is looked for.
void recognizeBodyLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// The same, the tags of a marker line found together in one pass over its apostrophes.
void recognizeBodyLineFast(ScanContext& ctx, std::string_view& line, OutputStream& out);

// A body line without a trigger byte of the body (BodyKeys): it is held as it is.
void holdQuietBodyLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// Takes the run of lines that `in` holds next, if any, while the scan stays in the body: of
// the code lines the last is held, as each would be in turn, and each line with a trigger
// byte goes to recognizeBodyLineFast. Leaves to the section loop a line that may start a
// section and the line after an operation marker.
RunOutcome holdBodyRun(ScanContext& ctx, LineReader& in, OutputStream& out);
