// The handler of the node tree's body: recognises the generator's markers and starts every
// model element, and ends the section at the next header line.
#pragma once

#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"

// `holdsKey`: the line is known to hold a key byte of the body's markers.
void recognizeBodyLine(std::string_view& line, OutputStream& out, bool holdsKey = false);

// Takes the run of code lines that `in` holds next, if any: the last of them is held, as each
// would be in turn. False when the next line is to go to recognizeBodyLine; `keyNext` as
// readPlainRun says.
bool holdBodyRun(LineReader& in, bool& keyNext);
