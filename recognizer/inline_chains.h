// The handlers of an inline-chains block: each chain transition is listed once per section
// with its chain record and chain-end record.
#pragma once

#include <string_view>

#include "platform/file_io.h"

struct ScanContext;

// Chains of generator versions 6.4 before build 156: named by source state and label.
void handleLegacyChainLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// Chains of later versions: named by the transition comment, announced on standard output.
void handleChainLine(ScanContext& ctx, std::string_view& line, OutputStream& out);
