// The handlers of a section's prologue: preamble records, the level legend that becomes
// States and Transitions, and the file node that becomes the CAPSULE record.
#pragma once

#include <string_view>

#include "platform/file_io.h"

struct ScanContext;

void handlePreambleLine(ScanContext& ctx, std::string_view& line, OutputStream& out);
void handleLevelListLine(ScanContext& ctx, std::string_view& line, OutputStream& out);
void handleLevelSkipLine(ScanContext& ctx, std::string_view& line, OutputStream& out);
void handleViewSkipLine(ScanContext& ctx, std::string_view& line, OutputStream& out);
void handleFileNodeLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// Writes the CAPSULE record for the classifier path that starts at `pathStart` in `line`.
// The line is cut in place at the apostrophe that closes the path; the capsule name becomes
// the text after the path's last "::". The section then has its CAPSULE record.
void writeCapsuleRecord(ScanContext& ctx, std::string_view& line, size_t pathStart,
                        OutputStream& out);

// Writes the CAPSULE record of a section whose classifier is not known; the section then
// has its CAPSULE record.
void writeUnknownCapsuleRecord(ScanContext& ctx, OutputStream& out);
