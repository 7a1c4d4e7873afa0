// Diagnostics on standard error: why a file failed, why the run waits, why a strict run
// ends with its status. Never translated, never written in a clean run, so standard output
// stays exactly the messages and a script can read the reasons apart from them.
#pragma once

#include <cstdio>
#include <string_view>

// Where diagnostics go, read-only to the tool: standard error unless a test redirects it,
// between its runs, through useDiagnosticOutput.
class DiagnosticOutputSetting {
  friend void useDiagnosticOutput(FILE* output);
  static FILE* output_;

 public:
  static constexpr FILE* const& inForce = output_;
};
inline FILE* const& diagnosticOutput = DiagnosticOutputSetting::inForce;
void useDiagnosticOutput(FILE* output);

// Writes "TarvexCov: ", the text and a line feed as one line, after standard output is
// flushed.
void printDiagnostic(std::string_view text);

// After the reason for a refused command line: "Try 'TarvexCov --help' for more
// information.", as console tools point to their help.
void printHelpHint();
