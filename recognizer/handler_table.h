// The table of the scan's handlers by state: the prologue's, the body's and those of the
// elements it binds and copies. The section loop dispatches through the table its scan
// context is given, so the loop itself knows no handler.
#pragma once

#include "rewriter/run_options.h"
#include "rewriter/scan_handlers.h"

// The table of a scan taking its lines `mode`'s way, indexed by the state: the plain scan's
// has no fast lanes.
const StateHandlers* scanHandlers(ScanMode mode);
