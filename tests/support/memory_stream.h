// Test support: streams over memory, an output stream whose bytes can be read back and an
// input file made from bytes, so a test hands the product files without the disk.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_io.h"

// An output stream over memory; memoryText() returns everything written so far.
struct MemoryOutput {
  char* data = nullptr;
  size_t size = 0;
  OutputStream stream;
};
void openMemoryOutput(MemoryOutput& out);
std::string memoryText(MemoryOutput& out);
void closeMemoryOutput(MemoryOutput& out);

// A stream for reading that holds exactly `bytes` (none included); `bytes` must outlive it.
FILE* openMemoryInput(const std::string& bytes);

// The pieces the line reader cuts `bytes` into, in order, with its buffer size in force.
std::vector<std::string> linePiecesOf(const std::string& bytes);

// Everything `file` holds, read from its start after a flush; the stream stays open.
std::string contentsOf(FILE* file);
