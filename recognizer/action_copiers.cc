// Action body copiers: one procedure; operation code has its first model marker blanked.
#include "recognizer/action_copiers.h"

#include "rewriter/fdc_records.h"
#include "rewriter/scan_context.h"

namespace {

void copyActionLine(std::string& line, OutputStream& out, bool blankModelMarker) {
  ScanContext& ctx = scanContext;
  if (!isUserCodeMarkerLine(line)) {
    if (blankModelMarker) {
      size_t marker = line.find(ModelCodeBegin);
      if (marker == std::string::npos) marker = line.find(ModelCodeEnd);
      if (marker != std::string::npos) line.replace(marker, ModelCodeBegin.size(), ModelCodeBegin.size(), ' ');
    }
    writeBytes(out, line);
  }
  if (endsNode(line)) {
    // A node that ends with its branch gets an empty line after it; the end of the coverage
    // model gets none.
    if (contains(line, EndOfNodeMarker)) writeBytes(out, "\n");
    ctx.state = ScanState::Body;
    ctx.heldLine.clear();
  }
}

}  // namespace

void copyEntryBody(std::string& line, OutputStream& out) { copyActionLine(line, out, false); }
void copyExitBody(std::string& line, OutputStream& out) { copyActionLine(line, out, false); }
void copyOperationBody(std::string& line, OutputStream& out) { copyActionLine(line, out, true); }
