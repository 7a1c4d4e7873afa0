// The handlers that copy the code of an entry action, an exit action or an operation under
// its METHOD record, leaving out the user-code marker lines.
#pragma once

#include <string>

#include "platform/file_io.h"

void copyEntryBody(std::string& line, OutputStream& out);
void copyExitBody(std::string& line, OutputStream& out);
void copyOperationBody(std::string& line, OutputStream& out);
