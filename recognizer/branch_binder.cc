// Branch binder: record head, link clause or jump record, then the branch's code.
#include "recognizer/branch_binder.h"

#include "rewriter/fdc_records.h"
#include "rewriter/key_bytes.h"
#include "rewriter/scan_context.h"

namespace {

// The keys of the branch mark, the user-code markers and the node ends.
using BranchKeys = KeyBytes<'K', 'U', 'O', 'V'>;

// The jump record, or a bare node end when the comment gives no jump name.
void writeJump(std::string_view line, size_t comment, int32_t id, OutputStream& out) {
  const size_t equals = comment + JumpNameComment.size();
  const size_t semicolon =
      equals < line.size() && line[equals] == '=' ? line.find(';', equals + 1) : std::string_view::npos;
  if (semicolon == std::string_view::npos) {
    writeBytes(out, NodeEnd);
    return;
  }
  const std::string_view text = line;
  size_t textEnd = line.find("*/", semicolon + 1);
  if (textEnd == std::string_view::npos) textEnd = line.size();
  writeRecord(out, JumpRecord,
              {id, text.substr(equals + 1, semicolon - equals - 1),
               text.substr(semicolon + 1, textEnd - semicolon - 1)});
}

void writeBoundRecord(std::string_view line, int32_t id, OutputStream& out) {
  ScanContext& ctx = scanContext;
  const size_t jump = findMarker(line, JumpNameKeyed);
  const bool linked = jump == std::string_view::npos;
  writeBytes(out, ctx.heldLine.view);
  ctx.heldLine.view = std::string_view();
  const std::string& name = ctx.pendingName;
  if (ctx.pendingKind == PendingGuard) {
    writeRecord(out, GuardRecordHead, {name});
    if (linked) writeRecord(out, LinkClause, {ctx.capsuleName, name});
    writeRecord(out, GuardLabel, {name});
  } else {
    if (ctx.pendingKind == PendingTransition)
      writeRecord(out, TransitionRecordHead, {name, id, name});
    else
      writeRecord(out, ChoicePointRecordHead, {name, id, name});
    if (linked) writeRecord(out, LinkClause, {ctx.capsuleName, name});
    writeBytes(out, RecordHeadEnd);
  }
  if (linked) {
    writeBytes(out, line);
    return;
  }
  writeJump(line, jump, id, out);
  ctx.heldLine.view = std::string_view();
  ctx.state = ScanState::Body;
}

}  // namespace

bool readBranchId(std::string_view line, size_t mark, int32_t& id) {
  const size_t idStart = mark + BranchMark.size();
  if (idStart > line.size()) return false;
  // A branch id is nearly always a few plain digits before the blank: those are read at once.
  constexpr size_t kSafeDigits = 9;  // no value of nine digits is clamped
  int32_t value = 0;
  size_t end = idStart;
  for (; end < line.size() && end - idStart < kSafeDigits && line[end] >= '0' && line[end] <= '9';
       ++end)
    value = value * 10 + (line[end] - '0');
  if (end != idStart && end < line.size() && line[end] == ' ') {
    id = value;
    return true;
  }
  const size_t blank = idStart + byteOffset(line.data() + idStart, line.size() - idStart, ' ');
  if (blank == line.size()) return false;
  id = decimalValue(line.substr(idStart, blank - idStart));
  return true;
}

void bindBranch(std::string_view& line, OutputStream& out, bool holdsKey) {
  ScanContext& ctx = scanContext;
  // Without a key byte, a line of the bound branch is code and any other line is passed over.
  if (!holdsKey && !BranchKeys::in(line)) {
    if (!ctx.pendingName.empty() && ctx.branchBound) writeBytes(out, line);
    return;
  }
  // An element without a name binds and writes nothing, but its node still ends.
  if (!ctx.pendingName.empty()) {
    if (!ctx.branchBound) {
      const size_t mark = findMarker(line, BranchMarkKeyed);
      int32_t id = 0;
      if (mark != std::string_view::npos && readBranchId(line, mark, id)) {
        ctx.branchBound = true;
        writeBoundRecord(line, id, out);
      }
    } else if (!isUserCodeMarkerLine(line)) {
      writeBytes(out, line);
    }
  }
  if (endsNode(line)) {
    ctx.state = ScanState::Body;
    ctx.heldLine.view = std::string_view();
  }
}

bool bindBranchRun(LineReader& in, OutputStream& out, bool& keyNext) {
  ScanContext& ctx = scanContext;
  const std::string_view run = readPlainRun<BranchKeys>(in, keyNext);
  if (run.empty()) return false;
  if (!ctx.pendingName.empty() && ctx.branchBound) writeBytes(out, run);
  return true;
}
