// The handlers that copy the code of an entry action, an exit action or an operation under
// its METHOD record, leaving out the user-code marker lines.
#pragma once

#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"

// `holdsKey`: the line is known to hold a key byte of the copiers' markers.
void copyEntryBody(std::string_view& line, OutputStream& out, bool holdsKey = false);
void copyExitBody(std::string_view& line, OutputStream& out, bool holdsKey = false);
void copyOperationBody(std::string_view& line, OutputStream& out, bool holdsKey = false);

// Copies the run of code lines that `in` holds next, if any, for any of the three. False
// when the next line is to go to its copier; `keyNext` as readPlainRun says.
bool copyActionRun(LineReader& in, OutputStream& out, bool& keyNext);
