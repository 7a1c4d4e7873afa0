// Inline chain handlers. The chain's branch id and name carry over for the whole run.
#include "recognizer/inline_chains.h"

#include "driver/message_output.h"
#include "rewriter/fdc_records.h"
#include "rewriter/scan_context.h"

namespace {

constexpr std::string_view kUnnamedChain = "unknown transition";

// Takes the id text between the branch mark and " SUM"; returns where " SUM" starts.
size_t takeChainBranchId(const std::string& line) {
  const size_t mark = line.find(BranchMark);
  if (mark == std::string::npos) return std::string::npos;
  const size_t idStart = mark + BranchMark.size();
  const size_t sum = line.find(ChainIdEnd, idStart);
  if (sum != std::string::npos) scanContext.chainBranchId = line.substr(idStart, sum - idStart);
  return sum;
}

// Lists a chain transition unless the section has one of that name already.
void beginChain(const std::string& name, bool announce, OutputStream& out) {
  ScanContext& ctx = scanContext;
  if (findElement(ctx.transitionList, name) != nullptr) {
    ctx.chainDuplicate = true;
    return;
  }
  ctx.chainDuplicate = false;
  const int32_t id = decimalValue(ctx.chainBranchId.value_or(std::string()));
  appendElement(ctx.transitionList, ModelElement{std::string(), name, id});
  ++ctx.transitionCount;
  if (announce) {
    std::string notice = "ENQUEUE ... [";
    notice += name;
    notice += "]!\n";
    printRaw(notice);
  }
  writeRecord(out, ChainTransitionRecord, {name, id, name, ctx.capsuleName, name});
}

// Chain end and block end, the same for both dialects.
void finishChainLine(const std::string& line, OutputStream& out) {
  ScanContext& ctx = scanContext;
  if (contains(line, ChainEnd)) {
    if (!ctx.chainDuplicate)
      writeRecord(out, ChainEndRecord, {ctx.chainBranchId.value_or(std::string())});
    ctx.heldLine.clear();
  }
  if (contains(line, EndOfNodeMarker) || contains(line, CoverageModelEnd)) {
    ctx.state = ScanState::Body;
    ctx.heldLine.clear();
  }
}

}  // namespace

void handleLegacyChainLine(std::string& line, OutputStream& out) {
  ScanContext& ctx = scanContext;
  takeChainBranchId(line);
  if (size_t source = line.find(SourceStateComment); source != std::string::npos) {
    const size_t nameStart = source + SourceStateComment.size();
    const size_t at = line.find('@', nameStart);
    if (at != std::string::npos) {
      ctx.chainName = line.substr(nameStart, at - nameStart);
      line.resize(at);
    }
  }
  if (size_t begin = line.find(ChainBegin); begin != std::string::npos) {
    std::string label;
    const size_t open = line.find('"', begin);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) {
      label = line.substr(open + 1, close - open - 1);
      line.resize(close);
    }
    beginChain(ctx.chainName.value_or(std::string()) + ":" + label, false, out);
  }
  finishChainLine(line, out);
}

void handleChainLine(std::string& line, OutputStream& out) {
  ScanContext& ctx = scanContext;
  if (size_t sum = takeChainBranchId(line); sum != std::string::npos) line.resize(sum);
  if (contains(line, CommentStart)) {
    if (size_t tag = line.find(ChainTransitionTag); tag != std::string::npos) {
      const size_t nameStart = tag + ChainTransitionTag.size();
      const size_t quote = line.find('\'', nameStart);
      if (quote != std::string::npos) {
        ctx.chainName = line.substr(nameStart, quote - nameStart);
        line.resize(quote);
      }
    }
  }
  if (contains(line, ChainBegin))
    beginChain(ctx.chainName ? *ctx.chainName : std::string(kUnnamedChain), true, out);
  finishChainLine(line, out);
}
