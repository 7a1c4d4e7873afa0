// What a handler of a scan state is; the table of them, indexed by the state, is the
// recognizer's (recognizer/handler_table.h) and comes with the scan context. Each state has
// its line handler, which takes any line and makes every marker search: that is the plain
// lane, the reference. A state whose lines are mostly code may also have a quiet-line handler, for a
// line known to hold none of its trigger bytes, and a run handler, which takes several such
// lines at once (and may hand a line that holds one to the line handler itself); both must
// leave exactly the bytes and state that its line handler leaves.
#pragma once

#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_states.h"

struct ScanContext;

// What a run handler did with the lines the reader holds next.
struct RunOutcome {
  bool tookLines = false;    // it handled a run of whole lines
  bool triggerNext = false;  // the piece after them is known to hold a trigger byte
};

using LineHandler = void (*)(ScanContext& ctx, std::string_view& line, OutputStream& out);
using RunHandler = RunOutcome (*)(ScanContext& ctx, LineReader& in, OutputStream& out);
using TriggerTest = bool (*)(std::string_view line);

struct StateHandlers {
  LineHandler line;
  // The fast lanes, or nullptr each: the test of the state's trigger bytes, the handler of a
  // line without them, and the handler of a run of such lines.
  TriggerTest holdsTrigger;
  LineHandler quietLine;
  RunHandler run;
};
