// Checked file access for the rewriter: plain function-pointer hooks around every file call
// (so a test can inject a failing read, write, sync or rename) and an output stream that
// remembers its first write error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct FileHooks {
  FILE* (*open)(const char* path, const char* mode);
  // Reads up to `size` bytes; returns the count, 0 at the end of the file, -1 on error.
  long (*read)(FILE* file, void* buffer, size_t size);
  // Writes all `size` bytes; false on error.
  bool (*write)(FILE* file, const void* data, size_t size);
  bool (*flush)(FILE* file);
  // Makes the written data durable before a file is moved into place.
  bool (*sync)(FILE* file);
  bool (*close)(FILE* file);
  bool (*remove)(const char* path);
  // Moves `from` over `to`, replacing `to` in one step.
  bool (*replace)(const char* from, const char* to);
  // Moves `from` to `to` only when `to` does not exist yet.
  bool (*renameNoReplace)(const char* from, const char* to);
};

// The hooks in force; they start as the platform's own calls.
extern FileHooks fileHooks;

// The platform's own calls, for a test that wraps only some of them.
extern const FileHooks platformFileHooks;

// An output file that keeps its first write error, so a section that could not be written
// completely is never placed.
struct OutputStream {
  FILE* file = nullptr;
  bool failed = false;
};

inline void writeBytes(OutputStream& out, std::string_view bytes) {
  if (!out.failed && !bytes.empty() && !fileHooks.write(out.file, bytes.data(), bytes.size()))
    out.failed = true;
}

// Flushes, syncs and closes; true only when all of it succeeded and no write had failed.
bool finishOutput(OutputStream& out);

// Closes without caring for errors: for a stream whose contents are discarded.
void abandonOutput(OutputStream& out);
