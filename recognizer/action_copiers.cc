// Action body copiers: one procedure; operation code has its first model marker blanked.
#include "recognizer/action_copiers.h"

#include "rewriter/fdc_records.h"
#include "rewriter/key_bytes.h"
#include "rewriter/scan_context.h"

namespace {

// The keys of the user-code, model-code and node-end markers.
using ActionKeys = KeyBytes<'U', 'Z', 'O', 'V'>;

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

void copyActionLine(std::string_view& line, OutputStream& out, bool blankModelMarker,
                    bool holdsKey) {
  ScanContext& ctx = scanContext;
  // Without a key byte the line is code.
  if (!holdsKey && !ActionKeys::in(line)) {
    writeBytes(out, line);
    return;
  }
  if (!isUserCodeMarkerLine(line)) {
    size_t marker = std::string_view::npos;
    if (blankModelMarker) {
      marker = findMarker(line, ModelCodeBeginKeyed);
      if (marker == std::string_view::npos) marker = findMarker(line, ModelCodeEndKeyed);
    }
    writeWithBlankedMarker(line, marker, out);
  }
  if (endsNode(line)) {
    // A node that ends with its branch gets an empty line after it; the end of the coverage
    // model gets none.
    if (holds(line, NodeEndKeyed)) writeBytes(out, "\n");
    ctx.state = ScanState::Body;
    ctx.heldLine.view = std::string_view();
  }
}

}  // namespace

void copyEntryBody(std::string_view& line, OutputStream& out, bool holdsKey) {
  copyActionLine(line, out, false, holdsKey);
}
void copyExitBody(std::string_view& line, OutputStream& out, bool holdsKey) {
  copyActionLine(line, out, false, holdsKey);
}
void copyOperationBody(std::string_view& line, OutputStream& out, bool holdsKey) {
  copyActionLine(line, out, true, holdsKey);
}

bool copyActionRun(LineReader& in, OutputStream& out, bool& keyNext) {
  const std::string_view run = readPlainRun<ActionKeys>(in, keyNext);
  if (run.empty()) return false;
  writeBytes(out, run);
  return true;
}
