// The markers the scan states search lines for, each with its key byte, the searches, and
// the trigger bytes of each handler: a line that holds none of a handler's trigger bytes
// holds none of its markers, so one quick pass over it stands for all its searches.
#pragma once

#include <string_view>

#include "vectors/byte_copy.h"
#include "vectors/byte_searches.h"
#include "rewriter/key_bytes.h"
#include "rewriter/line_shapes.h"

// A marker the scanner looks for in most lines, with the one of its bytes (the key) that
// ordinary lines seldom hold: the search stops only where the key stands, instead of at every
// occurrence of a first byte as common as a blank, a brace or an "@".
struct Marker {
  constexpr Marker(std::string_view t, char key) : text(t), keyAt(t.find(key)) {}
  constexpr char key() const { return text[keyAt]; }
  std::string_view text;
  size_t keyAt;
};

// Whether markers are searched the plain way, byte by byte (line.find): the searches' plain
// lane, which VectorWidth::Scalar selects for every byte search.
inline bool plainMarkerSearch() { return plainVectorLane(); }

// Where `marker` first stands in `line`: the same place as line.find(marker.text), which is
// what the plain lane takes.
inline size_t vectorFindMarker(std::string_view line, const Marker& marker);
inline size_t findMarker(std::string_view line, const Marker& marker) {
  if (plainMarkerSearch()) return line.find(marker.text);
  return vectorFindMarker(line, marker);
}

// findMarker for a caller that has already seen that the plain search is not in force.
inline size_t vectorFindMarker(std::string_view line, const Marker& marker) {
  const std::string_view text = marker.text;
  const char key = text[marker.keyAt];
  for (size_t from = marker.keyAt; from < line.size();) {
    const size_t at = from + vectorByteOffset(line.data() + from, line.size() - from, key);
    if (at == line.size()) break;
    const size_t start = at - marker.keyAt;
    if (start + text.size() <= line.size() &&
        sameBytes(line.data() + start, text.data(), text.size()))
      return start;
    from = at + 1;
  }
  return std::string_view::npos;
}

inline bool holds(std::string_view line, const Marker& marker) {
  return findMarker(line, marker) != std::string_view::npos;
}

// The keyed markers. Upper-case letters are rare in code; a marker line holds few
// apostrophes, and every tag of one ends in an apostrophe.
inline constexpr Marker ModelMarkerKeyed{ModelMarker, 'Z'};
inline constexpr Marker InlineChainsKeyed{InlineChainsStart, 'L'};
inline constexpr Marker BranchMarkKeyed{BranchMark, 'K'};
inline constexpr Marker BehaviorNodeKeyed{BehaviorFunctionNode, 'V'};
inline constexpr Marker JumpNameKeyed{JumpNameComment, 'Q'};
inline constexpr Marker NodeEndKeyed{EndOfNodeMarker, 'O'};
inline constexpr Marker CoverageModelEndKeyed{CoverageModelEnd, 'V'};
inline constexpr Marker ModelCodeBeginKeyed{ModelCodeBegin, 'Z'};
inline constexpr Marker ModelCodeEndKeyed{ModelCodeEnd, 'Z'};
inline constexpr Marker UserCodeBeginKeyed{UserCodeBegin, 'U'};
inline constexpr Marker UserCodeEndKeyed{UserCodeEnd, 'U'};
inline constexpr Marker ClassifierKeyed{ClassifierTag, '\''};
inline constexpr Marker TransitionMarkerKeyed{TransitionMarkerTag, '\''};
inline constexpr Marker ChoicePointMarkerKeyed{ChoicePointMarkerTag, '\''};
inline constexpr Marker TransitionKeyed{TransitionTag, '\''};
inline constexpr Marker ChoicePointKeyed{ChoicePointTag, '\''};
inline constexpr Marker GuardKeyed{GuardTag, '\''};
inline constexpr Marker ExitKeyed{ExitTag, '\''};
inline constexpr Marker EnterKeyed{EnterTag, '\''};
inline constexpr Marker StateKeyed{StateTag, '\''};
inline constexpr Marker OperationKeyed{OperationTag, '\''};

// The trigger bytes of a handler: the keys of the markers given, one marker for each byte.
// `standsFor` tells whether a marker holds one of them, so that a line without any of them
// cannot hold it either.
template <const Marker&... Markers>
struct TriggerBytes : KeyBytes<Markers.key()...> {
  static constexpr bool standsFor(std::string_view marker) {
    return ((marker.find(Markers.key()) != std::string_view::npos) || ...);
  }
  template <size_t N>
  static constexpr bool standsForAll(const std::string_view (&markers)[N]) {
    for (std::string_view marker : markers)
      if (!standsFor(marker)) return false;
    return true;
  }
};

// The body recognizer looks for the model marker (every element tag stands behind it), the
// inline chains, the branch mark and the behaviour node, and the section header at the start
// of every line (the behaviour node's key stands in it too).
inline constexpr std::string_view kBodyMarkers[] = {
    ModelMarker,       ClassifierTag, TransitionMarkerTag,  ChoicePointMarkerTag,
    InlineChainsStart, BranchMark,    BehaviorFunctionNode, SectionHeaderStart};
using BodyKeys =
    TriggerBytes<ModelMarkerKeyed, InlineChainsKeyed, BranchMarkKeyed, BehaviorNodeKeyed>;
static_assert(BodyKeys::standsForAll(kBodyMarkers));

// The same without the branch mark: once the CAPSULE record is written and nothing is
// pending, a branch line is held like any code line.
inline constexpr std::string_view kQuietBodyMarkers[] = {
    ModelMarker,       ClassifierTag,        TransitionMarkerTag, ChoicePointMarkerTag,
    InlineChainsStart, BehaviorFunctionNode, SectionHeaderStart};
using QuietBodyKeys = TriggerBytes<ModelMarkerKeyed, InlineChainsKeyed, BehaviorNodeKeyed>;
static_assert(QuietBodyKeys::standsForAll(kQuietBodyMarkers));

// The branch binder: the branch mark, the user-code markers and the node ends (the jump
// name it looks for only on a branch line).
inline constexpr std::string_view kBranchMarkers[] = {BranchMark, UserCodeBegin, UserCodeEnd,
                                                      EndOfNodeMarker, CoverageModelEnd};
using BranchKeys =
    TriggerBytes<BranchMarkKeyed, UserCodeBeginKeyed, NodeEndKeyed, CoverageModelEndKeyed>;
static_assert(BranchKeys::standsForAll(kBranchMarkers));

// The action copiers: the user-code and model-code markers and the node ends.
inline constexpr std::string_view kActionMarkers[] = {UserCodeBegin,   UserCodeEnd,
                                                      ModelCodeBegin,  ModelCodeEnd,
                                                      EndOfNodeMarker, CoverageModelEnd};
using ActionKeys =
    TriggerBytes<UserCodeBeginKeyed, ModelCodeBeginKeyed, NodeEndKeyed, CoverageModelEndKeyed>;
static_assert(ActionKeys::standsForAll(kActionMarkers));

// A line that ends the node being copied: the end of its branch and node, or the end of the
// coverage model.
inline bool endsNode(std::string_view line) {
  if (plainMarkerSearch())
    return holds(line, NodeEndKeyed) || holds(line, CoverageModelEndKeyed);
  return vectorFindMarker(line, NodeEndKeyed) != std::string_view::npos ||
         vectorFindMarker(line, CoverageModelEndKeyed) != std::string_view::npos;
}

// A line holding "{{{USR" or "}}}USR", whose text never reaches the output. Both markers
// have the same key at the same place, so the fast lane looks at each place of the key once
// for either.
static_assert(UserCodeBeginKeyed.key() == UserCodeEndKeyed.key() &&
              UserCodeBeginKeyed.keyAt == UserCodeEndKeyed.keyAt &&
              UserCodeBegin.size() == UserCodeEnd.size());
inline bool isUserCodeMarkerLine(std::string_view line) {
  if (plainMarkerSearch())
    return holds(line, UserCodeBeginKeyed) || holds(line, UserCodeEndKeyed);
  constexpr Marker begin = UserCodeBeginKeyed;
  for (size_t from = begin.keyAt; from < line.size();) {
    const size_t at = from + vectorByteOffset(line.data() + from, line.size() - from, begin.key());
    if (at == line.size()) break;
    const char* const start = line.data() + at - begin.keyAt;
    if (at - begin.keyAt + begin.text.size() <= line.size() &&
        (sameBytes(start, UserCodeBegin.data(), UserCodeBegin.size()) ||
         sameBytes(start, UserCodeEnd.data(), UserCodeEnd.size())))
      return true;
    from = at + 1;
  }
  return false;
}
