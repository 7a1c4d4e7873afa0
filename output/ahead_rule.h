// The one rule of which files of a run may be converted ahead of their turn on a worker,
// from the fresh carried fields, and which are converted in their turn, alone or with the
// workers going on beside them. A worker asks it of the facts it finds before it takes a
// file, and the run asks it of the same facts (or of those it finds, for a file no worker
// took) for each file it converts in its turn.
#pragma once

#include <cstdint>
#include <string>

// What the rule looks at, of one file of the run.
struct AheadFacts {
  // Its temporary or working name is that of a file before it (inputs whose names differ
  // only in case): it is converted in its turn, after that one is placed.
  bool namesOfAFileBefore = false;
  // Its input or output entry is a symbolic link: it reads what the files before it placed.
  bool throughLink = false;
  // Its input or existing output has several names: it may be one of the files before it,
  // which on Windows cannot be replaced while a worker reads it.
  bool severalNames = false;
  // The input's size, when it can be told.
  bool sizeKnown = false;
  uint64_t inputSize = 0;
  // An entry holds its temporary or working name already (a leftover, or a link planted
  // there): it is removed first, which on Windows fails while a worker reads the file
  // under another name.
  bool ownNameTaken = false;
};

enum class Turn {
  Ahead,        // may be converted ahead
  InTurn,       // converted in its turn, the workers going on beside it
  InTurnAlone,  // converted in its turn with no worker beside it
};

// An input larger than a section memory is converted in its turn only, alone, as one file
// after the other would be: its memory is then the run's alone.
inline constexpr uint64_t kLargestInputAhead = uint64_t{4} << 20;

// The turn of a file with these facts.
Turn turnFor(const AheadFacts& facts);

// The facts of the file converted from `inPath` into `outPath`, as the file system has them
// now; `namesOfAFileBefore` comes from the run's list of files.
AheadFacts aheadFactsOf(const std::string& inPath, const std::string& outPath,
                        bool namesOfAFileBefore);
