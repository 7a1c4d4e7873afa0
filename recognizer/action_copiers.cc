// Action body copiers: one procedure; operation code has its first model marker blanked.
#include "recognizer/action_copiers.h"

#include "recognizer/code_runs.h"
#include "rewriter/line_shapes.h"
#include "rewriter/markers.h"
#include "rewriter/scan_context.h"
#include "vectors/compiler.h"

namespace {

// Writes the line with the model marker at `marker` (npos for none) written as blanks. The
// blanks hold no part of a node end, so the line's end tests are the same either way.
void writeWithBlankedMarker(std::string_view line, size_t marker, OutputStream& out) {
  if (marker == std::string_view::npos) {
    writeBytes(out, line);
    return;
  }
  static constexpr std::string_view kBlanks = "      ";
  static_assert(kBlanks.size() == ModelCodeBegin.size() && kBlanks.size() == ModelCodeEnd.size());
  writeBytes(out, line.substr(0, marker));
  writeBytes(out, kBlanks);
  writeBytes(out, line.substr(marker + kBlanks.size()));
}

// Inline: copyActionRun takes it for each line with a trigger byte among the code.
TARVEXCOV_ALWAYS_INLINE void copyActionLine(ScanContext& ctx, std::string_view& line,
                                            OutputStream& out, bool blankModelMarker) {
  if (!isUserCodeMarkerLine(line)) {
    size_t marker = std::string_view::npos;
    if (blankModelMarker) {
      marker = findMarker(line, ModelCodeBeginKeyed);
      if (marker == std::string_view::npos) marker = findMarker(line, ModelCodeEndKeyed);
    }
    writeWithBlankedMarker(line, marker, out);
  }
  // A node that ends with its branch gets an empty line after it; the end of the coverage
  // model gets none.
  const bool branchEnds = holds(line, NodeEndKeyed);
  if (branchEnds || holds(line, CoverageModelEndKeyed)) {
    if (branchEnds) writeBytes(out, "\n");
    ctx.state = ScanState::Body;
    ctx.heldLine = std::string_view();
  }
}

}  // namespace

void copyEntryBody(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  copyActionLine(ctx, line, out, false);
}
void copyExitBody(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  copyActionLine(ctx, line, out, false);
}
void copyOperationBody(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  copyActionLine(ctx, line, out, true);
}

void copyQuietLine(ScanContext&, std::string_view& line, OutputStream& out) {
  writeBytes(out, line);
}

RunOutcome copyActionRun(ScanContext& ctx, LineReader& in, OutputStream& out) {
  const bool blankModelMarker = ctx.state == ScanState::OperationCopy;
  return takeCodeRun<ActionKeys>(
      ctx, in, out, [](const ScanContext&) { return true; },
      [blankModelMarker](ScanContext& c, std::string_view& line, OutputStream& o) {
        copyActionLine(c, line, o, blankModelMarker);
      });
}
