// The tags of the generator's marker lines that end in an apostrophe (the classifier, the
// transition and choice-point markers, and the element tags), where each first stands in a
// line: looked for one by one, or all together in one pass over the line's apostrophes.
#pragma once

#include <cstddef>
#include <string_view>

#include "rewriter/line_shapes.h"

enum QuotedTag : int {
  QuotedClassifier,
  QuotedTransitionMarker,
  QuotedChoicePointMarker,
  QuotedTransition,
  QuotedChoicePoint,
  QuotedGuard,
  QuotedExit,
  QuotedEnter,
  QuotedState,
  QuotedOperation,
  kQuotedTagCount
};

inline constexpr std::string_view kQuotedTagTexts[kQuotedTagCount] = {
    ClassifierTag, TransitionMarkerTag, ChoicePointMarkerTag, TransitionTag, ChoicePointTag,
    GuardTag,      ExitTag,             EnterTag,             StateTag,      OperationTag};

// Where each tag first stands in a line, as line.find(tag) gives it.
struct QuotedTagPlaces {
  size_t at[kQuotedTagCount];

  bool found(QuotedTag tag) const { return at[tag] != std::string_view::npos; }
  // Whether the tag stands whole within the line's first `length` bytes: its first place
  // ends the earliest, so it does if any place does.
  bool foundBefore(QuotedTag tag, size_t length) const {
    return found(tag) && at[tag] + kQuotedTagTexts[tag].size() <= length;
  }
};

// Each tag looked for by itself, as the marker searches of the run take it.
QuotedTagPlaces searchQuotedTags(std::string_view line);

// All of them in one pass: every tag ends in an apostrophe, which few bytes of a line are,
// and the byte before its blank narrows the tags down, so each apostrophe is compared with at
// most three. Gives what searchQuotedTags gives.
QuotedTagPlaces scanQuotedTags(std::string_view line);
