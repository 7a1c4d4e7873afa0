// Inline chain handlers. The chain's branch id and name carry over for the whole run.
#include "recognizer/inline_chains.h"

#include <optional>
#include <string_view>

#include "output/message_output.h"
#include "output/message_queue.h"
#include "rewriter/decimal_text.h"
#include "rewriter/line_shapes.h"
#include "rewriter/markers.h"
#include "rewriter/record_templates.h"
#include "rewriter/scan_context.h"

namespace {

constexpr std::string_view kUnnamedChain = "unknown transition";

// Where the text between `open` (its first occurrence at or after `from`) and the next
// `close` behind it lies: from its first byte to the start of `close`. Absent when either
// delimiter is missing.
struct TextSpan {
  size_t start, end;
};
std::optional<TextSpan> findDelimited(std::string_view line, std::string_view open,
                                      std::string_view close, size_t from = 0) {
  const size_t at = line.find(open, from);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + open.size();
  const size_t end = line.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  return TextSpan{start, end};
}

// The text between the delimiters, the line cut where `close` starts; absent, the line kept
// whole, when either delimiter is missing.
std::optional<std::string> cutDelimited(std::string_view& line, std::string_view open,
                                        std::string_view close, size_t from = 0) {
  const std::optional<TextSpan> span = findDelimited(line, open, close, from);
  if (!span) return std::nullopt;
  std::string text(line.substr(span->start, span->end - span->start));
  line = line.substr(0, span->end);
  return text;
}

// Takes the id text between the branch mark and " SUM"; returns where " SUM" starts.
size_t takeChainBranchId(ScanContext& ctx, std::string_view line) {
  const std::optional<TextSpan> id = findDelimited(line, BranchMark, ChainIdEnd);
  if (!id) return std::string_view::npos;
  ctx.chainBranchId = std::string(line.substr(id->start, id->end - id->start));
  return id->end;
}

// Lists a chain transition unless the section has one of that name already.
void beginChain(ScanContext& ctx, const std::string& name, bool announce, OutputStream& out) {
  if (findElement(ctx.transitionList, name) != nullptr) {
    ctx.chainDuplicate = true;
    return;
  }
  if (ctx.partNotes != nullptr) ctx.partNotes->chainNames.push_back(name);
  ctx.chainDuplicate = false;
  const int32_t id = decimalValue(ctx.chainBranchId.value_or(std::string()));
  appendElement(ctx.transitionList, ElementKind::None, name, id);
  ++ctx.transitionCount;
  // The notice is no failure: "--quiet" keeps it off the message output. A section read a
  // second time printed it the first time.
  if (announce && !onlyFailuresShown && !ctx.readingAgain) {
    std::string notice = "ENQUEUE ... [";
    notice += name;
    notice += "]!\n";
    if (ctx.partNotes != nullptr)
      ctx.partNotes->notices.push_back(std::move(notice));
    else if (ctx.messages != nullptr)
      ctx.messages->printRaw(notice);
    else
      printRaw(notice);
  }
  writeRecord<ChainTransitionRecord>(out, name, id, name, ctx.capsuleName.get(), name);
}

// Chain end and block end, the same for both dialects.
void finishChainLine(ScanContext& ctx, std::string_view line, OutputStream& out) {
  if (contains(line, ChainEnd)) {
    if (!ctx.chainDuplicate)
      writeRecord<ChainEndRecord>(out, ctx.chainBranchId.value_or(std::string()));
    ctx.heldLine = std::string_view();
  }
  if (endsNode(line)) {
    ctx.state = ScanState::Body;
    ctx.heldLine = std::string_view();
  }
}

}  // namespace

void handleLegacyChainLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  takeChainBranchId(ctx, line);
  if (std::optional<std::string> name = cutDelimited(line, SourceStateComment, "@"))
    ctx.chainName = std::move(name);
  if (size_t begin = line.find(ChainBegin); begin != std::string_view::npos) {
    const std::string label = cutDelimited(line, "\"", "\"", begin).value_or(std::string());
    beginChain(ctx, ctx.chainName.value_or(std::string()) + ":" + label, false, out);
  }
  finishChainLine(ctx, line, out);
}

void handleChainLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  if (size_t sum = takeChainBranchId(ctx, line); sum != std::string_view::npos)
    line = line.substr(0, sum);
  if (contains(line, CommentStart)) {
    if (std::optional<std::string> name = cutDelimited(line, ChainTransitionTag, "'"))
      ctx.chainName = std::move(name);
  }
  if (contains(line, ChainBegin))
    beginChain(ctx, ctx.chainName ? *ctx.chainName : std::string(kUnnamedChain), true, out);
  finishChainLine(ctx, line, out);
}
