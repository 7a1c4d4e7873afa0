// Test support: a fresh scan context, an in-memory section output, and lines fed through
// the state dispatch as the section loop would feed them.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "rewriter/scan_context.h"

// An output stream over memory; text() returns everything written so far.
struct MemoryOutput {
  char* data = nullptr;
  size_t size = 0;
  OutputStream stream;
};
void openMemoryOutput(MemoryOutput& out);
std::string memoryText(MemoryOutput& out);
void closeMemoryOutput(MemoryOutput& out);

// Starts a run: every field of the scan context back to its initial value, the dialect and
// version set, and the section state set to `state` with the capsule already written when
// `capsuleName` is given.
void startScan(MarkerDialect dialect, ScanState state = ScanState::Body,
               const char* capsuleName = nullptr);

// Hands each line to the handler of the current state; returns what the handlers wrote.
std::string feedLines(const std::vector<std::string>& lines);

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
