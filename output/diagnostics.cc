// Diagnostic lines on standard error, each written whole.
#include "output/diagnostics.h"

#include <string>

#include "output/message_output.h"
#include "output/progress_line.h"

// Global by design: the process's standard error, which any step may write to; only tests
// point it elsewhere.
FILE* DiagnosticOutputSetting::output_ = stderr;

void useDiagnosticOutput(FILE* output) { DiagnosticOutputSetting::output_ = output; }

namespace {
void writeLine(const std::string& line) {
  // Standard output may be buffered: the messages before the line go out first, so that a
  // merged stream shows it after them.
  flushMessageOutput();
  // A progress line on the terminal is erased first: the diagnostic stands on its own line.
  writeDiagnosticLine(line);
}
}  // namespace

void printDiagnostic(std::string_view text) {
  std::string line = "TarvexCov: ";
  line.append(text);
  line.push_back('\n');
  writeLine(line);
}

void printHelpHint() { writeLine("Try 'TarvexCov --help' for more information.\n"); }
