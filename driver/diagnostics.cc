// Diagnostic lines on standard error, each written whole.
#include "driver/diagnostics.h"

#include <string>

FILE* diagnosticOutput = stderr;

void printDiagnostic(std::string_view text) {
  std::string line = "TarvexCov: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), diagnosticOutput);
  std::fflush(diagnosticOutput);
}
