// A section read a second time: where it began in the input and the scan state it began
// from, its second scan, and the check that the input gave the same section again. A section
// whose STATE records are inserted at its capsule record is written once this way, straight
// into the output, instead of into its temporary file first and copied from there.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/carried_state.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"

// One input file as it is read, with what a second reading of its current section needs.
struct InputReading {
  ScanContext* scan = nullptr;
  LineReader* reader = nullptr;
  FileVersion version;  // the input's version when it was opened
  // The current section's start: where its first line is, whether the header line that
  // ended the section before starts it, and the scan state it starts from.
  uint64_t startOffset = 0;
  bool writesHeader = false;
  std::string lineBuffer;
  CarriedState carried;
  int error = 0;  // why the last second reading failed: errno, or kErrorChangedWhileRead
};

// Whether the input `file` can be read a second time; if so `reading` is set up for it.
bool mayReadAgain(InputReading& reading, ScanContext& ctx, LineReader& reader, FILE* file);

// Notes the start of the section about to be scanned.
void noteSectionStart(InputReading& reading, bool writesHeader);

// SecondReading's scan: the section from its start again, into `out`; the context is the
// InputReading. False, with its error set, when the input could not be read again or did
// not give the same section (its version changed, or what the scan found differs; the
// state list, which the caller holds apart meanwhile, it compares itself).
bool scanSectionAgain(void* context, SectionResult firstResult, OutputStream& out);
