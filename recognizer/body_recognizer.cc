// Body recognizer: transition, choice-point and guard markers go to the branch binder; state,
// entry, exit and operation markers wait for the branch line that binds them.
#include "recognizer/body_recognizer.h"

#include <memory>

#include "recognizer/branch_binder.h"
#include "recognizer/quoted_tags.h"
#include "vectors/compiler.h"
#include "rewriter/line_shapes.h"
#include "rewriter/markers.h"
#include "rewriter/record_templates.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_prologue.h"

namespace {

bool anyElementPending(const ScanContext& ctx) {
  return ctx.pendingStateFlag || ctx.pendingExitFlag || ctx.pendingEntryFlag ||
         ctx.pendingOperationFlag;
}

// Every marker line of each syntax holds the model-element marker; most body lines hold
// none, so it is looked for once, first. The marker tags begin with it, so none stands
// before its first place.
bool isTransitionMarkerLine(const ScanContext& ctx, const QuotedTagPlaces& tags,
                            size_t modelMarker) {
  if (modelMarker == std::string_view::npos) return false;
  if (ctx.dialect == MarkerDialect::ElementMarkers)
    return tags.found(QuotedTransitionMarker) || tags.found(QuotedChoicePointMarker);
  return tags.found(QuotedClassifier) &&
         (tags.found(QuotedTransition) || tags.found(QuotedChoicePoint));
}

bool isElementMarkerLine(const ScanContext& ctx, const QuotedTagPlaces& tags,
                         size_t modelMarker) {
  if (modelMarker == std::string_view::npos) return false;
  return ctx.dialect == MarkerDialect::ElementMarkers || tags.found(QuotedClassifier);
}

// Writes the section's CAPSULE record unless it has one. A line given for it names the
// capsule when it holds a classifier marker (and is cut where the classifier path ends);
// otherwise the capsule is unknown.
void ensureCapsuleRecord(ScanContext& ctx, OutputStream& out,
                         std::string_view* classifierLine = nullptr) {
  if (ctx.capsuleWritten) return;
  const size_t classifier = classifierLine != nullptr
                                ? findMarker(*classifierLine, ClassifierKeyed)
                                : std::string_view::npos;
  if (classifier != std::string_view::npos)
    writeCapsuleRecord(ctx, *classifierLine, classifier + ClassifierTag.size(), out);
  else
    writeUnknownCapsuleRecord(ctx, out);
}

// Transition, choice point or guard: named, counted, listed, and handed to the binder.
// Returns false when the name has no closing apostrophe and the line is to be kept. Inline,
// as the line handler that takes each marker line is.
TARVEXCOV_ALWAYS_INLINE bool startTransition(ScanContext& ctx, std::string_view& line,
                                             const QuotedTagPlaces& tags, OutputStream& out) {
  ensureCapsuleRecord(ctx, out);
  size_t nameStart = tags.found(QuotedTransition)
                         ? tags.at[QuotedTransition] + TransitionTag.size()
                         : tags.at[QuotedChoicePoint] + ChoicePointTag.size();
  size_t nameEnd = line.find('\'', nameStart);
  if (nameEnd == std::string_view::npos) return false;
  line = line.substr(0, nameEnd);
  const std::string_view name = line.substr(nameStart);
  // Emptied and appended to: a plain copy into the memory the name already has.
  ctx.pendingName.clear();
  ctx.pendingName.append(name.substr(0, kMaxPendingName));
  ctx.branchBound = false;
  // The kind is decided on the line as cut: a guard tag behind the name is not seen.
  if (tags.foundBefore(QuotedGuard, nameEnd)) {
    ctx.pendingKind = PendingGuard;
    ++ctx.guardCount;
  } else if (tags.foundBefore(QuotedTransition, nameEnd)) {
    ctx.pendingKind = PendingTransition;
    ++ctx.transitionCount;
  } else {
    ctx.pendingKind = PendingChoicePoint;
    ++ctx.choicePointCount;
  }
  ctx.state = ScanState::BranchWait;
  appendElement(ctx.transitionList, ElementKind::None, name, 0);
  return true;
}

struct ElementTag {
  QuotedTag tag;
  ElementKind kind;
  bool stateFlag, operationFlag, entryFlag, exitFlag;
};

constexpr ElementTag kElementTags[] = {
    {QuotedExit, ElementKind::Exit, true, false, false, true},
    {QuotedEnter, ElementKind::Enter, true, false, true, false},
    {QuotedState, ElementKind::State, true, false, false, false},
    {QuotedOperation, ElementKind::Operation, false, true, false, false},
};

// State, entry action, exit action, operation: a fresh pending element per tag present.
// Inline, as the line handler that takes each marker line is.
TARVEXCOV_ALWAYS_INLINE void startPendingElement(ScanContext& ctx, std::string_view& line,
                                                 const QuotedTagPlaces& tags, OutputStream& out) {
  ensureCapsuleRecord(ctx, out, &line);
  size_t found[4];
  for (int i = 0; i < 4; ++i) found[i] = tags.at[kElementTags[i].tag];
  size_t first = std::string_view::npos;
  for (int i = 0; i < 4; ++i)
    if (found[i] != std::string_view::npos && first == std::string_view::npos) first = i;
  if (found[3] != std::string_view::npos) ctx.operationMarkerSeen = true;
  if (first == std::string_view::npos) return;
  const size_t nameStart = found[first] + kQuotedTagTexts[kElementTags[first].tag].size();
  const size_t nameEnd = line.find('\'', nameStart);
  if (nameEnd == std::string_view::npos) return;
  line = line.substr(0, nameEnd);
  const std::string_view name = line.substr(nameStart);
  for (int i = 0; i < 4; ++i) {
    if (found[i] == std::string_view::npos) continue;
    const ElementTag& t = kElementTags[i];
    // The pending element is made once and then refilled, keeping its name's memory.
    std::unique_ptr<ModelElement>& pending =
        (t.operationFlag ? ctx.pendingOperation : ctx.pendingElement).set();
    if (!pending) pending = std::make_unique<ModelElement>();
    pending->kind = t.kind;
    pending->name.clear();
    pending->name.append(name);
    pending->branchId = 0;
    ctx.pendingStateFlag = t.stateFlag;
    ctx.pendingOperationFlag = t.operationFlag;
    ctx.pendingEntryFlag = t.entryFlag;
    ctx.pendingExitFlag = t.exitFlag;
  }
}

// A METHOD record, then the branch line that bound it; its body is copied next. Inline, so
// that each kind's record is filled from its own template.
template <const RecordTemplate& Record>
TARVEXCOV_ALWAYS_INLINE void writeMethodRecord(ScanContext& ctx, const std::string& name,
                                               std::string_view line,
                                               uint64_t& count, ScanState copyState,
                                               OutputStream& out) {
  ++count;
  writeRecord<Record>(out, name, ctx.capsuleName.get(), name, name);
  writeBytes(out, line);
  ctx.state = copyState;
}

// A branch line binds whatever is pending and writes its records.
void bindPendingElements(ScanContext& ctx, std::string_view line, size_t mark,
                         OutputStream& out) {
  ensureCapsuleRecord(ctx, out);
  if (!anyElementPending(ctx)) return;
  int32_t id = 0;
  if (!readBranchId(line, mark, id)) return;

  if (ctx.pendingStateFlag && ctx.pendingElement) {
    ctx.pendingStateFlag = false;
    ++ctx.stateCount;
    ModelElement& pending = *ctx.pendingElement.set();
    pending.branchId = id;
    // The first element of a name stands for the state; a later one of another kind is
    // bound and counted but not listed. A copy is listed: the pending element still names
    // the records written below.
    const bool listed = appendUnlessOtherKind(ctx.stateList, pending);
    if (!listed && ctx.partNotes != nullptr)
      ctx.partNotes->statesPassedOver.push_back(
          {ctx.stateList.items.size(), out.handedOver, pending});
    if (listed && ctx.inlineStateCount != 0) {
      const uint64_t recordFrom = out.handedOver;
      writeRecord<StateRecord>(out, pending.name, id, pending.name);
      ++ctx.inlineStateCount;
      if (ctx.partNotes != nullptr)
        ctx.partNotes->stateRecords.push_back({recordFrom, out.handedOver});
    }
  }
  if (ctx.pendingExitFlag && ctx.pendingElement) {
    ctx.pendingExitFlag = false;
    writeMethodRecord<ExitActionRecord>(ctx, ctx.pendingElement->name, line, ctx.exitActionCount,
                                        ScanState::ExitCopy, out);
  }
  if (ctx.pendingEntryFlag && ctx.pendingElement) {
    ctx.pendingEntryFlag = false;
    writeMethodRecord<EntryActionRecord>(ctx, ctx.pendingElement->name, line,
                                         ctx.entryActionCount, ScanState::EntryCopy, out);
  }
  if (ctx.pendingOperationFlag && ctx.pendingOperation) {
    ctx.pendingOperationFlag = false;
    if (ctx.operationHasNode)
      writeMethodRecord<OperationRecord>(ctx, ctx.pendingOperation->name, line,
                                         ctx.operationCount, ScanState::OperationCopy, out);
  }
}

// The markers of a body line, looked for in turn; the tags behind a model marker are found
// by `findTags`. Inline, as the body's line handlers are.
template <QuotedTagPlaces (*findTags)(std::string_view)>
TARVEXCOV_ALWAYS_INLINE void recognizeMarkedLine(ScanContext& ctx, std::string_view& line,
                                                 OutputStream& out) {
  // The lane is looked at once for the line's marker searches.
  const bool plain = plainMarkerSearch();
  const auto find = [plain, &line](const Marker& marker) {
    return plain ? line.find(marker.text) : vectorFindMarker(line, marker);
  };
  const size_t modelMarker = find(ModelMarkerKeyed);
  QuotedTagPlaces tags;
  if (modelMarker != std::string_view::npos) tags = findTags(line);
  if (isTransitionMarkerLine(ctx, tags, modelMarker)) {
    if (startTransition(ctx, line, tags, out)) return;
  } else if (isElementMarkerLine(ctx, tags, modelMarker)) {
    startPendingElement(ctx, line, tags, out);
  } else if (find(InlineChainsKeyed) != std::string_view::npos) {
    ctx.pendingStateFlag = ctx.pendingOperationFlag = false;
    ctx.pendingExitFlag = ctx.pendingEntryFlag = false;
    ctx.state = ScanState::InlineChain;
    ensureCapsuleRecord(ctx, out);
    return;
  } else if (size_t mark = find(BranchMarkKeyed); mark != std::string_view::npos) {
    bindPendingElements(ctx, line, mark, out);
  } else if (ctx.stateList.items.empty() && find(BehaviorNodeKeyed) != std::string_view::npos) {
    ++ctx.inlineStateCount;
  }
  ctx.heldLine = line;
}

// What every body line is looked at for before its markers: a section header, and the node
// word of the line after an operation marker. Inline: every body line that reaches a line
// handler passes here.
TARVEXCOV_ALWAYS_INLINE void noteBodyLineStart(ScanContext& ctx, std::string_view line) {
  if (startsWith(line, SectionHeaderStart)) ctx.state = ScanState::Header;
  if (ctx.pendingOperationFlag && ctx.operationMarkerSeen) {
    ctx.operationMarkerSeen = false;
    ctx.operationHasNode = contains(line, NodeWord);
  }
}

// recognizeBodyLineFast's work. Inline: holdBodyRun takes it for each line with a trigger
// byte among the body's code.
TARVEXCOV_ALWAYS_INLINE void recognizeBodyLineFastInline(ScanContext& ctx,
                                                         std::string_view& line,
                                                         OutputStream& out) {
  noteBodyLineStart(ctx, line);
  recognizeMarkedLine<scanQuotedTags>(ctx, line, out);
}

}  // namespace

void recognizeBodyLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  noteBodyLineStart(ctx, line);
  recognizeMarkedLine<searchQuotedTags>(ctx, line, out);
}

void recognizeBodyLineFast(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  recognizeBodyLineFastInline(ctx, line, out);
}

void holdQuietBodyLine(ScanContext& ctx, std::string_view& line, OutputStream&) {
  noteBodyLineStart(ctx, line);
  ctx.heldLine = line;
}

// The body's look-ahead: readPlainRun's run of whole lines without a key, which also takes a
// line whose one key byte is the inline-chains key and that holds no inline-chains start:
// code such as "if (count_ > countLimit_)", which the line handler would only hold. The
// search for the next key byte, made anyway, tells whether the line holds another. Inline:
// holdBodyRun takes it before each line of the body that holds a key.
template <typename Keys>
TARVEXCOV_ALWAYS_INLINE PlainRun readBodyRun(LineReader& in) {
  constexpr Marker chains = InlineChainsKeyed;
  const char* start = in.buffer.get() + in.pos;
  const size_t left = in.end - in.pos;
  const size_t window = left < kMaxLinePiece ? left : kMaxLinePiece;
  size_t from = 0;  // the bytes before it are whole lines of the run
  size_t key = Keys::offset(start, window);
  PlainRun run;
  for (;;) {
    const size_t feed = from + lastByteOffset(start + from, key - from, '\n');
    const size_t lineStart = feed == key ? from : feed + 1;
    run.keyNext = key != window;
    if (!run.keyNext || start[key] != chains.key()) {
      from = lineStart;
      break;
    }
    const size_t next = key + 1 + Keys::offset(start + key + 1, window - key - 1);
    const size_t lineEnd = key + lineFeedOffset(start + key, next - key);
    const bool chainsStart = key >= lineStart + chains.keyAt &&
                             key - chains.keyAt + chains.text.size() <= lineEnd + 1 &&
                             sameBytes(start + key - chains.keyAt, chains.text.data(),
                                       chains.text.size());
    if (lineEnd == next || chainsStart) {
      from = lineStart;
      break;
    }
    from = lineEnd + 1;
    key = next;
  }
  in.pos += from;
  run.lines = std::string_view(start, from);
  return run;
}

RunOutcome holdBodyRun(ScanContext& ctx, LineReader& in, OutputStream& out) {
  bool took = false;
  for (;;) {
    // The line after an operation marker is looked at for its node word: it goes alone.
    const bool operationPending = ctx.pendingOperationFlag;
    if (operationPending && ctx.operationMarkerSeen) return RunOutcome{took, false};
    // The flags are read in the order anyElementPending reads them, each once.
    const bool keyed = !ctx.capsuleWritten || ctx.pendingStateFlag || ctx.pendingExitFlag ||
                       ctx.pendingEntryFlag || operationPending;
    const PlainRun run = keyed ? readBodyRun<BodyKeys>(in) : readBodyRun<QuietBodyKeys>(in);
    if (!run.lines.empty()) {
      ctx.heldLine = lastLineOf(run.lines);
      took = true;
    }
    if (!run.keyNext) return RunOutcome{took, false};
    // The line with the key goes straight to the line handler while the scan stays in the
    // body; a line that may start the next section, or that is not whole here, is left to
    // the section loop.
    const char* const start = in.buffer.get() + in.pos;
    const size_t left = in.end - in.pos;
    const size_t window = left < kMaxLinePiece ? left : kMaxLinePiece;
    const size_t lineFeed = lineFeedOffset(start, window);
    std::string_view line(start, lineFeed + 1);
    if (lineFeed == window || startsWith(line, SectionHeaderStart)) return RunOutcome{took, true};
    in.pos += line.size();
    took = true;
    recognizeBodyLineFastInline(ctx, line, out);
    if (ctx.state != ScanState::Body) return RunOutcome{true, false};
  }
}
