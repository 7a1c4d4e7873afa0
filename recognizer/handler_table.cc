// The table of the scan states' handlers.
#include "recognizer/handler_table.h"

#include "recognizer/action_copiers.h"
#include "recognizer/body_recognizer.h"
#include "recognizer/branch_binder.h"
#include "recognizer/inline_chains.h"
#include "rewriter/markers.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_loop.h"
#include "rewriter/section_prologue.h"

namespace {

void handleHeaderLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  writeHeaderLine(ctx, line, out);
}

// The chains of an inline-chains block, by the syntax of the markers.
void handleInlineChainLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  switch (ctx.dialect) {
    case MarkerDialect::LegacyChains: handleLegacyChainLine(ctx, line, out); break;
    case MarkerDialect::CommentedChains:
    case MarkerDialect::ElementMarkers: handleChainLine(ctx, line, out); break;
  }
}

// An up-to-date section is not read further.
void passOverLine(ScanContext&, std::string_view&, OutputStream&) {}

constexpr StateHandlers kHandlers[] = {
    /* Header */ {handleHeaderLine, nullptr, nullptr, nullptr},
    /* Preamble */ {handlePreambleLine, nullptr, nullptr, nullptr},
    /* LevelList */ {handleLevelListLine, nullptr, nullptr, nullptr},
    /* LevelSkip */ {handleLevelSkipLine, nullptr, nullptr, nullptr},
    /* ViewSkip */ {handleViewSkipLine, nullptr, nullptr, nullptr},
    /* FileNode */ {handleFileNodeLine, nullptr, nullptr, nullptr},
    /* Body */ {recognizeBodyLineFast, BodyKeys::in, holdQuietBodyLine, holdBodyRun},
    /* BranchWait */ {bindBranch, BranchKeys::in, bindQuietLine, bindBranchRun},
    /* InlineChain */ {handleInlineChainLine, nullptr, nullptr, nullptr},
    /* OperationCopy */ {copyOperationBody, ActionKeys::in, copyQuietLine, copyActionRun},
    /* EntryCopy */ {copyEntryBody, ActionKeys::in, copyQuietLine, copyActionRun},
    /* ExitCopy */ {copyExitBody, ActionKeys::in, copyQuietLine, copyActionRun},
    /* UpToDate */ {passOverLine, nullptr, nullptr, nullptr},
};
constexpr size_t kStates = static_cast<size_t>(ScanState::UpToDate) + 1;
static_assert(std::size(kHandlers) == kStates,
              "one entry for each scan state, in the order of their values");

// The states whose line handler above joins its searches, each with the plain line handler
// it stands for.
struct PlainLineHandler {
  ScanState state;
  LineHandler plain;
};
constexpr PlainLineHandler kPlainLineHandlers[] = {
    {ScanState::Body, recognizeBodyLine},
};

// The plain scan's table: the plain line handlers alone.
struct PlainHandlers {
  StateHandlers table[kStates];
  constexpr PlainHandlers() : table() {
    for (size_t i = 0; i < kStates; ++i) table[i] = {kHandlers[i].line, nullptr, nullptr, nullptr};
    for (const PlainLineHandler& each : kPlainLineHandlers)
      table[static_cast<size_t>(each.state)].line = each.plain;
  }
};
constexpr PlainHandlers kPlainHandlers;

}  // namespace

const StateHandlers* scanHandlers(ScanMode mode) {
  return mode == ScanMode::Plain ? kPlainHandlers.table : kHandlers;
}
