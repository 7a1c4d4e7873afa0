// Diagnostic lines on standard error, each written whole.
#include "driver/diagnostics.h"

#include <string>

// Global by design: the process's standard error, which any step may write to; only tests
// point it elsewhere.
FILE* diagnosticOutput = stderr;

void printDiagnostic(std::string_view text) {
  std::string line = "TarvexCov: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), diagnosticOutput);
  std::fflush(diagnosticOutput);
}
