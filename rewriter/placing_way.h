// The ways a scanned section is placed into a file's new output, and the one choice of them
// from the facts of the section and of the output so far.
#pragma once

// How a scanned section goes into the new output.
enum class PlacingWay {
  Discard,                   // it found no element, or the output can no longer be complete
  MoveTemporary,             // its temporary file, flushed, becomes the output as it is
  WriteTemporaryFromMemory,  // written from memory into its temporary file, records in place
  AppendToWorkingFile,       // appended to the working file, records in place
  // Its bytes were let go as it was scanned: it is read again from the input and written as
  // it is scanned the second time, records in place, ...
  ReadAgainIntoTemporary,    // ... into its temporary file, which becomes the output
  ReadAgainIntoWorkingFile,  // ... appended to the working file
};

// What the choice depends on.
struct PlacingFacts {
  bool foundElements = false;  // the section counted a model element
  bool failed = false;         // the new output cannot be complete (this section's spill too)
  bool temporaryIsOutputText = false;  // the platform's temporary file holds output bytes
  bool workingFileOpen = false;        // an earlier section of the file went to the working file
  bool lastSection = false;            // no section follows in the input
  bool statesAllInline = false;        // every STATE record was written as the scan went
  bool spilled = false;                // the section outgrew its memory into its temporary file
  bool letGo = false;                  // it outgrew its memory and its bytes were let go
};

// A section becomes the output in its temporary file only when it is the file's one placed
// section and its bytes are the output's: as it is when its STATE records are all inline,
// or from memory with its records when it is still there, or read again when its bytes were
// let go. Everything else is appended.
PlacingWay choosePlacingWay(const PlacingFacts& facts);
