// Test support: a fresh scan context, lines fed through the state dispatch as the section
// loop would feed them, the section loop itself and the line pass over bytes in memory, and
// captured messages.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"
#include "tests/support/memory_stream.h"

// The scan context the harness hands lines through, and the tests look at.
extern ScanContext scanContext;

// Starts a run: every field of the scan context back to its initial value, the dialect and
// version set, and the section state set to `state` with the capsule already written when
// `capsuleName` is given.
void startScan(MarkerDialect dialect, ScanState state = ScanState::Body,
               const char* capsuleName = nullptr);

// Hands each line to the handler of the current state; returns what the handlers wrote. The
// held line is given bytes of its own after each line, as the reader does before it reuses
// its buffer.
std::string feedLines(const std::vector<std::string>& lines);

// The lines after a section's header line that bring it through its preamble, legend and
// a file node without a classifier marker into the body, the capsule record not written.
extern const std::string kPrologueToBody;
// What the section prologue writes for those lines.
extern const std::string kPrologueToBodyOutput;

// The CAPSULE record written when a section reaches an element before any capsule name.
extern const std::string kUnknownCapsule;

// Runs the product's section loop (scanSection) over `text`, from the current state, up to
// the end of the section; returns what it wrote and stores how the section ended.
std::string scanSectionOf(const std::string& text, SectionResult& result);

// The line pass over a scanned section: copies it to `dest` with the deferred STATE records
// after each line piece that starts the CAPSULE record, read back line by line. The product
// places the records from the capsule pieces it noted while writing; this is the reference
// it must match.
void insertStateRecords(LineReader& source, OutputStream& dest);

// What the line pass (insertStateRecords) writes for a section file holding `section`.
std::string withStateRecords(const std::string& section);

// Names a scan state in test failure messages.
void PrintTo(ScanState state, std::ostream* os);

// The section counters that are not zero, then the entries of the two element lists, in one
// line, e.g. "transitions=1 states=1 stateListLength=1 stateList=[exit 'S1' 12]
// transitionList=['t1']". Empty when nothing was counted or listed.
std::string contextSummary();

// Redirects messages (and console lines) to memory while alive; text() returns them.
struct CapturedMessages {
  CapturedMessages();
  ~CapturedMessages();
  std::string text();
  MemoryOutput memory;
  FILE* previous;
};
