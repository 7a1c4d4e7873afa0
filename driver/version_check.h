// The generator version argument: four numbers "x.y.z.t", which choose the marker dialect.
#pragma once

#include "rewriter/scan_states.h"

enum class VersionVerdict { Accepted, Malformed, MajorTooOld, BuildTooOld };

// Reads `text` as "%d.%d.%d.%d" (white space and a sign allowed before each number, anything
// after the fourth ignored) and chooses the dialect of an accepted version.
VersionVerdict checkVersion(const char* text, MarkerDialect& dialect);
