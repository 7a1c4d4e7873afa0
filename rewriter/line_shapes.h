// The input lines of the FDC format as far as the tool reads them: the texts that start or
// mark the lines each scan state looks for.
#pragma once

#include <string_view>

// Fixes the exact bytes that identify input lines, with two helpers that test a line against them.
// Matching is byte for byte, so blanks, quotes and capitals count. markers.h pairs many of these
// texts with a key byte and searches by its position, so a changed text must still contain its
// key.
inline constexpr std::string_view SectionHeaderStart = "VE ";
inline constexpr std::string_view FdNumberStart = "FD ";
inline constexpr std::string_view NodeTreeStart = "@RIK";
inline constexpr std::string_view FunctionsLevelStart = "   (\"&Functions";
inline constexpr std::string_view ExitsLevelStart = "    \"-&Exits";
inline constexpr std::string_view FunctionsAndExitsViewStart = "    \"Functions and exits";
inline constexpr std::string_view FileNodeStart = "NODE TYPE=FILE";
inline constexpr std::string_view FileNodeHeadEnd = "@@ALT@";
inline constexpr std::string_view ClassifierTag = "{{{ZMT classifier '";
// A prefix of the classifier, transition and choice point marker tags, so a line without it holds
// none of those three.
inline constexpr std::string_view ModelMarker = "{{{ZMT ";
inline constexpr std::string_view TransitionMarkerTag = "{{{ZMT transition '";
inline constexpr std::string_view ChoicePointMarkerTag = "{{{ZMT choicePoint '";
// Also found inside TransitionMarkerTag: in "{{{ZMT transition '" it stands at offset 6, starting
// with the blank after ZMT.
inline constexpr std::string_view TransitionTag = " transition '";
inline constexpr std::string_view ChoicePointTag = " choicePoint '";
inline constexpr std::string_view GuardTag = " guard '";
inline constexpr std::string_view ExitTag = " exit '";
inline constexpr std::string_view EnterTag = " enter '";
inline constexpr std::string_view StateTag = " state '";
inline constexpr std::string_view OperationTag = " operation '";
inline constexpr std::string_view InlineChainsStart = "INLINE_CHAINS ";
inline constexpr std::string_view NodeWord = "NODE";
inline constexpr std::string_view BranchMark = "@BRANCH MARK=TB ID=";
inline constexpr std::string_view BehaviorFunctionNode =
    "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior";
inline constexpr std::string_view JumpNameComment = "@{@COMMENT@/*QUB_JUMP_NAME*";
inline constexpr std::string_view UserCodeBegin = "{{{USR";
inline constexpr std::string_view UserCodeEnd = "}}}USR";
// Lacks the closing blank of ModelMarker, so it also matches where ZMT ends the line.
inline constexpr std::string_view ModelCodeBegin = "{{{ZMT";
inline constexpr std::string_view ModelCodeEnd = "}}}ZMT";
inline constexpr std::string_view EndOfNodeMarker = "}@/BRANCH@@/NODE@";
inline constexpr std::string_view CoverageModelEnd = "_COVMODEL";
inline constexpr std::string_view SourceStateComment = "@// Source state ";
// The chain markers stand without their first letter, as the search is case-sensitive:
// so "ChainBegin" and "chainBegin", "TransitionEnd" and "transitionEnd" all match.
inline constexpr std::string_view ChainBegin = "hainBegin";
inline constexpr std::string_view ChainEnd = "ransitionEnd";
inline constexpr std::string_view CommentStart = "@COMMENT@/";
// No leading blank, unlike TransitionTag, so it also matches right after another character.
inline constexpr std::string_view ChainTransitionTag = "transition '";
inline constexpr std::string_view ChainIdEnd = " SUM";
inline constexpr std::string_view CapsuleRecordStart = "NODE TYPE=CAPSULE NAME=\"";

inline bool startsWith(std::string_view line, std::string_view prefix) {
  // A line shorter than the prefix is cut to its own length and compares unequal: "VE" against "VE
  // " gives false.
  return line.substr(0, prefix.size()) == prefix;
}

inline bool contains(std::string_view line, std::string_view text) {
  // An empty text is found at position 0, so it counts as contained.
  return line.find(text) != std::string_view::npos;
}
