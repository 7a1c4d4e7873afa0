// Checked file access for the rewriter: plain function-pointer hooks around every file call
// (so a test can inject a failing read, write, sync or rename) and an output stream that
// remembers its first write error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "vectors/byte_copy.h"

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
  // Appends `length` bytes of `from`, starting at `offset`, to `to` inside the operating
  // system, without passing them through the program; both streams are flushed first.
  // Returns the count copied, which is short (0 included) where the system cannot copy
  // (the caller then copies the rest by read and write), or -1 on an error. Null on a
  // system without such a copy.
  long long (*copyRange)(FILE* from, unsigned long long offset, unsigned long long length,
                         FILE* to);
  // Asks the system to start writing the stream's data to the disk now, without waiting,
  // so that the sync before the move finds most of it written. Only a hint: it reports
  // nothing, and the sync still decides. Null on a system without such a call.
  void (*startWriteback)(FILE* file);
  // Asks the system to make what the stream has handed to it so far durable, on a thread of
  // the platform's own, without waiting: the sync before the move then has only what came
  // after left to do. The stream's next sync or close waits for it, and that sync reports a
  // failure it met. Null where the sync writes everything anyway.
  void (*syncBehind)(FILE* file);
  // Makes the entries of the folder `path` durable: the renames made in it survive a crash.
  // True also where the folder cannot be opened for it or its file system refuses such a
  // sync (it is then passed over); false, with errno, when the sync itself failed.
  bool (*syncFolder)(const char* path);
};

// The hooks in force, read-only to the tool; they start as the platform's own calls. Only
// changeFileHooks changes them: tests and the fuzz target, between their runs.
class FileHooksSetting {
  friend FileHooks& changeFileHooks();
  static FileHooks hooks_;

 public:
  static constexpr const FileHooks& inForce = hooks_;
};
inline const FileHooks& fileHooks = FileHooksSetting::inForce;
FileHooks& changeFileHooks();

// The platform's own calls, for a test that wraps only some of them.
extern const FileHooks platformFileHooks;

// Starts the writing of the file's data to the disk where the system can be asked to.
inline void startWriteback(FILE* file) {
  if (fileHooks.startWriteback != nullptr) fileHooks.startWriteback(file);
}

// A big output is synced behind its writer each time this many more bytes reached it: often
// enough that its own sync finds little left, seldom enough that each sync carries a lot.
inline constexpr uint64_t kSyncBehindStep = uint64_t{8} << 20;

// Starts making the stream's data durable behind the writer where the system can.
inline void syncBehind(FILE* file) {
  if (fileHooks.syncBehind != nullptr) fileHooks.syncBehind(file);
}

class WriteBehind;
// Ends the writing behind a stream (platform/write_behind.h): the write under way ends, the
// buffers still queued are dropped.
struct StopWritingBehind {
  void operator()(WriteBehind* behind) const;
};

// An output that fills its own buffer this many times (or is given more bytes at once than
// the buffer holds) is big enough to be written behind, where its owner allows it: with the
// run's section memory, after one sync-behind step.
inline constexpr unsigned kFullBuffersBeforeWritingBehind = 2;

// An output file that keeps its first write error, so a section that could not be written
// completely is never placed.
struct OutputStream {
  FILE* file = nullptr;
  bool failed = false;
  // Optional: sees every byte written, in order, as it is handed to the file, so that a
  // reader of the stream can note where things stand in it without reading the file back.
  void (*watch)(void* context, std::string_view bytes) = nullptr;
  void* watchContext = nullptr;
  // The bytes go to the watch only, never to the file: for a section that is read again
  // instead of being kept. The watch may set it as it sees any hand-over's bytes, which are
  // then let go already; writing behind the stream ends there, after what it had queued.
  bool watchOnly = false;
  // Optional: the stream's own buffer. Records and lines are small; gathered here, they
  // reach the file in one write of the whole buffer. Without it each write goes to the file.
  char* buffer = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  uint64_t handedOver = 0;  // bytes handed to the file so far
  int error = 0;            // errno of the first call that failed
  // Set by the owner of an output that may grow big and whose thread should not wait for
  // its writes: past kFullBuffersBeforeWritingBehind full buffers, a thread of its own
  // writes the full buffers while this one fills the next. A failure of that thread's
  // writes is noted at the next full buffer or when the writes are waited for (drainOutput,
  // flushOutput, finishOutput), as a failure of the stream's own write is.
  bool mayWriteBehind = false;
  unsigned fullBuffers = 0;
  std::unique_ptr<WriteBehind, StopWritingBehind> behind{};
  // What a write behind threw instead of returning (memory that ran out in a test's hook),
  // kept when the stream was abandoned before it could be rethrown.
  std::exception_ptr thrown{};
  // Set while the watch sees a full buffer that goes behind the stream: a writeback asked for
  // then (startWritebackOf) goes with the buffer, for the thread that writes it.
  bool handingBehind = false;
  bool writebackBehind = false;
};

// Starts the writing of the stream's data to the disk where the system can be asked to. Asked
// by the watch of a buffer that goes behind the stream, it is started by the thread writing
// the buffer once it is written: the scan does not wait for the call, and the bytes it was
// asked for are on their way with it.
void startWritebackOf(OutputStream& out);

// Gives the stream its own buffer of `capacity` bytes; the file's stdio buffer is then
// of no use and is turned off.
void useOwnBuffer(OutputStream& out, char* buffer, size_t capacity);

// Hands what the stream's own buffer holds to the file, after every buffer written behind;
// false once a write failed.
bool drainOutput(OutputStream& out);

// The slow path of writeBytes: the buffer is full, or the stream has none.
void writeThrough(OutputStream& out, std::string_view bytes);

inline void writeBytes(OutputStream& out, std::string_view bytes) {
  if (out.failed || bytes.empty()) return;
  if (bytes.size() <= out.capacity - out.used) {
    copyBytes(out.buffer + out.used, bytes.data(), bytes.size());
    out.used += bytes.size();
  } else {
    writeThrough(out, bytes);
  }
}

// Writes bytes that may be many, such as a section kept in memory: past a few pages they go
// straight to the file after what the own buffer holds, without being copied into it.
void writeLarge(OutputStream& out, std::string_view bytes);

// Hands everything written to the system (own buffer and stdio buffer); true only when no
// write failed and the flush succeeded.
bool flushOutput(OutputStream& out);

// Flushes and syncs, the file left open; true only when all of it succeeded and no write had
// failed.
bool syncOutput(OutputStream& out);

// Flushes, syncs and closes; true only when all of it succeeded and no write had failed.
bool finishOutput(OutputStream& out);

// Waits for the writes behind the stream, so that they are the writes the stream would have
// made by itself, and ends them; the stream has its own buffer again. A failure of those
// writes is not taken up here (drainOutput does that); what a write threw is kept for
// rethrowWhatWritingBehindThrew.
void stopWritingBehind(OutputStream& out);

// Closes without caring for errors: for a stream whose contents are discarded. Buffers still
// queued behind it are written first, as the stream would have written them by itself.
void abandonOutput(OutputStream& out);

// What a write behind an abandoned stream threw ends the run as it would have at the write,
// once the stream's file is gone: rethrown here, unless another exception is on its way.
void rethrowWhatWritingBehindThrew(OutputStream& out);
