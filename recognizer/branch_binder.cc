// Branch binder: record head, link clause or jump record, then the branch's code.
#include "recognizer/branch_binder.h"

#include "recognizer/code_runs.h"
#include "rewriter/decimal_text.h"
#include "rewriter/line_shapes.h"
#include "rewriter/markers.h"
#include "rewriter/record_templates.h"
#include "rewriter/scan_context.h"
#include "vectors/compiler.h"

namespace {

// The jump record, or a bare node end when the comment gives no jump name.
void writeJump(std::string_view line, size_t comment, int32_t id, OutputStream& out) {
  const size_t equals = comment + JumpNameComment.size();
  const size_t semicolon = equals < line.size() && line[equals] == '='
                               ? line.find(';', equals + 1)
                               : std::string_view::npos;
  if (semicolon == std::string_view::npos) {
    writeBytes(out, NodeEnd);
    return;
  }
  const std::string_view text = line;
  size_t textEnd = line.find("*/", semicolon + 1);
  if (textEnd == std::string_view::npos) textEnd = line.size();
  writeRecord<JumpRecord>(out, id, text.substr(equals + 1, semicolon - equals - 1),
                          text.substr(semicolon + 1, textEnd - semicolon - 1));
}

// The bound record of most branches, a transition's or choice point's linked to the capsule,
// with the held line before it and the branch line after it, written at once where the
// stream's buffer has room for all of it: the bytes that writing them one by one writes.
template <const RecordTemplate& Head>
bool writeLinkedRecordAtOnce(OutputStream& out, std::string_view held, std::string_view name,
                             int32_t id, std::string_view capsule, std::string_view line) {
  const size_t bound = held.size() + Head.text.size() + 2 * name.size() + 11 +
                       LinkClause.text.size() + capsule.size() + name.size() +
                       RecordHeadEnd.size() + line.size();
  if (out.failed || bound > out.capacity - out.used) return false;
  char* at = out.buffer + out.used;
  copyBytes(at, held.data(), held.size());
  at += held.size();
  at = record_pieces::fill<Head>(at, std::make_index_sequence<3>{}, name, id, name);
  at = record_pieces::fill<LinkClause>(at, std::make_index_sequence<2>{}, capsule, name);
  copyBytes(at, RecordHeadEnd.data(), RecordHeadEnd.size());
  at += RecordHeadEnd.size();
  copyBytes(at, line.data(), line.size());
  at += line.size();
  out.used = static_cast<size_t>(at - out.buffer);
  return true;
}

void writeBoundRecord(ScanContext& ctx, std::string_view line, int32_t id, OutputStream& out) {
  const size_t jump = findMarker(line, JumpNameKeyed);
  const bool linked = jump == std::string_view::npos;
  if (linked && ctx.pendingKind != PendingGuard) {
    const bool written =
        ctx.pendingKind == PendingTransition
            ? writeLinkedRecordAtOnce<TransitionRecordHead>(out, ctx.heldLine->view,
                                                            ctx.pendingName.get(), id,
                                                            ctx.capsuleName.get(), line)
            : writeLinkedRecordAtOnce<ChoicePointRecordHead>(out, ctx.heldLine->view,
                                                             ctx.pendingName.get(), id,
                                                             ctx.capsuleName.get(), line);
    if (written) {
      ctx.heldLine = std::string_view();
      return;
    }
  }
  writeBytes(out, ctx.heldLine->view);
  ctx.heldLine = std::string_view();
  const std::string& name = ctx.pendingName;
  if (ctx.pendingKind == PendingGuard) {
    writeRecord<GuardRecordHead>(out, name);
    if (linked) writeRecord<LinkClause>(out, ctx.capsuleName.get(), name);
    writeRecord<GuardLabel>(out, name);
  } else {
    if (ctx.pendingKind == PendingTransition)
      writeRecord<TransitionRecordHead>(out, name, id, name);
    else
      writeRecord<ChoicePointRecordHead>(out, name, id, name);
    if (linked) writeRecord<LinkClause>(out, ctx.capsuleName.get(), name);
    writeBytes(out, RecordHeadEnd);
  }
  if (linked) {
    writeBytes(out, line);
    return;
  }
  writeJump(line, jump, id, out);
  ctx.heldLine = std::string_view();
  ctx.state = ScanState::Body;
}

}  // namespace

bool readBranchIdByDigits(std::string_view text, int32_t& id) {
  // Up to nine digits need no clamping.
  int32_t value = 0;
  size_t digits = 0;
  const size_t most = text.size() < 9 ? text.size() : 9;
  for (; digits < most && isDecimalDigit(text[digits]); ++digits)
    value = value * 10 + (text[digits] - '0');
  if (digits != 0 && digits < text.size() && text[digits] == ' ') {
    id = value;
    return true;
  }
  if (!text.empty() && isDecimalDigit(text[0])) {
    const DecimalText number = *scanDecimal(text);
    if (number.end < text.size() && text[number.end] == ' ') {
      id = number.clamped;
      return true;
    }
  }
  const size_t blank = byteOffset(text.data(), text.size(), ' ');
  if (blank == text.size()) return false;
  id = decimalValue(text.substr(0, blank));
  return true;
}

void bindQuietLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  if (!ctx.pendingName.empty() && ctx.branchBound) writeBytes(out, line);
}

namespace {

// bindBranch's work. Inline: bindBranchRun takes it for each line with a trigger byte among
// the branch's code.
TARVEXCOV_ALWAYS_INLINE void bindBranchLine(ScanContext& ctx, std::string_view& line,
                                            OutputStream& out) {
  // An element without a name binds and writes nothing, but its node still ends.
  if (!ctx.pendingName.empty()) {
    if (!ctx.branchBound) {
      const size_t mark = findMarker(line, BranchMarkKeyed);
      int32_t id = 0;
      if (mark != std::string_view::npos && readBranchId(line, mark, id)) {
        ctx.branchBound = true;
        writeBoundRecord(ctx, line, id, out);
      }
    } else if (!isUserCodeMarkerLine(line)) {
      writeBytes(out, line);
    }
  }
  if (endsNode(line)) {
    ctx.state = ScanState::Body;
    ctx.heldLine = std::string_view();
  }
}

}  // namespace

void bindBranch(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  bindBranchLine(ctx, line, out);
}

RunOutcome bindBranchRun(ScanContext& ctx, LineReader& in, OutputStream& out) {
  return takeCodeRun<BranchKeys>(
      ctx, in, out,
      [](const ScanContext& c) { return !c.pendingName.empty() && c.branchBound; },
      [](ScanContext& c, std::string_view& line, OutputStream& o) { bindBranchLine(c, line, o); });
}
