// The handler of the node tree's body: recognises the generator's markers and starts every
// model element, and ends the section at the next header line.
#pragma once

#include <string_view>

#include "platform/file_io.h"

void recognizeBodyLine(std::string_view& line, OutputStream& out);
