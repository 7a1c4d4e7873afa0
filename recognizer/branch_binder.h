// The handler that binds a pending transition, choice point or guard to the next branch line
// and copies that branch's code under its record.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_io.h"

void bindBranch(std::string_view& line, OutputStream& out);

// The branch id behind the TB branch mark at `mark`: the decimal value of the text up to
// the first blank after the mark. False when no blank follows.
bool readBranchId(std::string_view line, size_t mark, int32_t& id);
