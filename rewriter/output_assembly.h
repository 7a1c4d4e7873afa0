// Output assembly: where each scanned section of one input file goes. All placed sections are
// assembled beside the output and handed to the placer in one piece after the last section,
// so a reader or a later run never sees a half-written output and a failure leaves the old
// one as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "rewriter/capsule_pieces.h"
#include "output/output_side.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_memory.h"

// The means to read a section a second time: scans the section just scanned (which ended
// with `firstResult`) again from its start, writing it to `out`, and tells whether the input
// gave what it gave the first time. Without it, a section that outgrows its memory goes on
// into its temporary file.
struct SecondReading {
  bool (*scanAgain)(void* context, SectionResult firstResult, OutputStream& out) = nullptr;
  void* context = nullptr;
};

// The new output of one input file, as far as it has come. It owns the files it creates
// until the finished output is handed to the placer: whatever it still holds when it goes,
// after a failure or when memory ran out, is closed and deleted.
struct FileOutput {
  FileOutput(ScanContext& scan, const std::string& out, OutputSide& placer,
             OutputMemory& memory);
  ~FileOutput();
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  ScanContext& scan;  // the scan of the file, whose section is placed
  OutputSide& placer;
  OutputMemory& memory;
  const std::string outPath;
  const std::string tempPath;
  const std::string workPath;
  SectionMemory section;     // the section being scanned
  OutputStream work;         // the sections placed so far, once one was appended
  CapsulePieces pieces;      // where the capsule pieces of the section end
  bool moveTemp = false;     // the only placed section is whole in the temporary file
  bool failed = false;       // the new output cannot be made complete
  SecondReading again;       // how a section whose bytes were let go is read again, if it can be
  uint64_t writebackFrom = 0;  // temporary-file bytes written when writeback last started
  uint64_t syncedFrom = 0;     // temporary-file bytes written when a sync behind was asked
};

// Creates the temporary file of the next section, behind the section memory; false, with
// message 12, when it cannot be.
bool startSection(FileOutput& output);

// Puts the section just scanned into the new output, in the way choosePlacingWay gives; a
// failure gets message 13 (once per file) and leaves the new output incomplete. False when
// the section had to be read again and the input did not give the same section: the file is
// then one that cannot be read, and the section is dropped.
bool placeSection(FileOutput& output, SectionResult result);

// Drops the section being scanned, its temporary file removed.
void discardSection(FileOutput& output);

// Hands the new output to the placer when sections were placed and none failed; returns the
// count of earlier outputs placed while it waited for room.
int handOverOutput(FileOutput& output);
