// The handler that binds a pending transition, choice point or guard to the next branch line
// and copies that branch's code under its record.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_handlers.h"

// Any line while a transition, choice point or guard waits for its branch.
void bindBranch(ScanContext& ctx, std::string_view& line, OutputStream& out);

// A line without a trigger byte of the binder (BranchKeys): code of the bound branch, copied,
// or else passed over.
void bindQuietLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// Takes the run of lines that `in` holds next, if any: the code lines as bindQuietLine takes
// each, each line with a trigger byte through bindBranch, up to the node end.
RunOutcome bindBranchRun(ScanContext& ctx, LineReader& in, OutputStream& out);

// The branch id behind the TB branch mark at `mark`: the decimal value of the text up to
// the first blank after the mark. False when no blank follows.
bool readBranchId(std::string_view line, size_t mark, int32_t& id);
