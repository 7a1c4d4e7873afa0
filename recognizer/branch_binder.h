// The handler that binds a pending transition, choice point or guard to the next branch line
// and copies that branch's code under its record.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"

// `holdsKey`: the line is known to hold a key byte of the binder's markers.
void bindBranch(std::string_view& line, OutputStream& out, bool holdsKey = false);

// Takes the run of code lines that `in` holds next, if any: copied when they belong to the
// bound branch, passed over otherwise. False when the next line is to go to bindBranch;
// `keyNext` as readPlainRun says.
bool bindBranchRun(LineReader& in, OutputStream& out, bool& keyNext);

// The branch id behind the TB branch mark at `mark`: the decimal value of the text up to
// the first blank after the mark. False when no blank follows.
bool readBranchId(std::string_view line, size_t mark, int32_t& id);
