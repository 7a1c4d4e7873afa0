// Test support for driving the handlers line by line.
#include "tests/support/scan_harness.h"

#include <cstdlib>

#include "driver/message_output.h"
#include "rewriter/file_rewriter.h"

void openMemoryOutput(MemoryOutput& out) {
  out.data = nullptr;
  out.size = 0;
  out.stream.file = open_memstream(&out.data, &out.size);
  out.stream.failed = false;
}

std::string memoryText(MemoryOutput& out) {
  std::fflush(out.stream.file);
  return std::string(out.data, out.size);
}

void closeMemoryOutput(MemoryOutput& out) {
  if (out.stream.file) std::fclose(out.stream.file);
  std::free(out.data);
  out.stream.file = nullptr;
  out.data = nullptr;
}

void startScan(MarkerDialect dialect, ScanState state, const char* capsuleName) {
  scanContext = ScanContext();
  scanContext.dialect = dialect;
  scanContext.generatorVersion = "6.5.341.0";
  scanContext.state = state;
  if (capsuleName != nullptr) {
    scanContext.capsuleName = capsuleName;
    scanContext.capsuleWritten = true;
  }
}

std::string feedLines(const std::vector<std::string>& lines) {
  MemoryOutput out;
  openMemoryOutput(out);
  for (const std::string& line : lines) {
    scanContext.lineBuffer = line;
    dispatchLine(scanContext.lineBuffer, out.stream);
  }
  std::string text = memoryText(out);
  closeMemoryOutput(out);
  return text;
}

CapturedMessages::CapturedMessages() : previous(messageOutput) {
  openMemoryOutput(memory);
  messageOutput = memory.stream.file;
}

CapturedMessages::~CapturedMessages() {
  messageOutput = previous;
  closeMemoryOutput(memory);
}

std::string CapturedMessages::text() { return memoryText(memory); }
