// The scan states and the marker dialects: the two enumerations that code outside the
// scan needs without the whole scan context (the version check chooses a dialect).
#pragma once

#include <cstdint>

// States of the line scanner; each input line goes to the handler of the current state.
enum class ScanState : uint16_t {
  Header = 0,
  Preamble = 1,
  LevelList = 2,
  LevelSkip = 3,
  ViewSkip = 4,
  FileNode = 5,
  Body = 6,
  BranchWait = 7,
  InlineChain = 8,
  OperationCopy = 9,
  EntryCopy = 10,
  ExitCopy = 11,
  UpToDate = 12,
};

// Marker syntax of the generator version that produced the code.
enum class MarkerDialect : int32_t {
  LegacyChains = 0,
  CommentedChains = 1,
  ElementMarkers = 2,
};
