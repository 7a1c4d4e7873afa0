// The handlers that copy the code of an entry action, an exit action or an operation under
// its METHOD record, leaving out the user-code marker lines.
#pragma once

#include <string_view>

#include "platform/file_io.h"

void copyEntryBody(std::string_view& line, OutputStream& out);
void copyExitBody(std::string_view& line, OutputStream& out);
void copyOperationBody(std::string_view& line, OutputStream& out);
