// The handlers that copy the code of an entry action, an exit action or an operation under
// its METHOD record, leaving out the user-code marker lines.
#pragma once

#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_handlers.h"

// Any line of the body being copied.
void copyEntryBody(ScanContext& ctx, std::string_view& line, OutputStream& out);
void copyExitBody(ScanContext& ctx, std::string_view& line, OutputStream& out);
void copyOperationBody(ScanContext& ctx, std::string_view& line, OutputStream& out);

// A line without a trigger byte of the copiers (ActionKeys), for any of the three: code,
// copied as it is.
void copyQuietLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// Copies the run of lines that `in` holds next, if any, for any of the three: the code lines
// as they are, each line with a trigger byte through the state's line handler, up to the
// node end.
RunOutcome copyActionRun(ScanContext& ctx, LineReader& in, OutputStream& out);
