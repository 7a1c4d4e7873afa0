// The per-file procedure. All placed sections of one input file are assembled in a working
// file beside the output and moved over it in one step after the last section, so a reader
// or a later run never sees a half-written output and a failure leaves the old one as it was.
// The finished output is made durable and moved into place by the placing thread.
#include "rewriter/file_rewriter.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "driver/message_output.h"
#include "platform/platform.h"
#include "rewriter/decimal_text.h"
#include "rewriter/durable_placement.h"
#include "rewriter/line_shapes.h"
#include "rewriter/record_templates.h"
#include "rewriter/run_options.h"
#include "rewriter/scan_handlers.h"
#include "rewriter/section_copy.h"
#include "rewriter/section_prologue.h"

namespace {

void discardOutput(OutputStream& out, const std::string& path);

// What the placing of one input file's sections has reached. It owns the files it creates
// until the finished output is handed to the placing thread: whatever it still holds when it
// goes, after a failure or when memory ran out, is closed and deleted.
struct FilePlacement {
  explicit FilePlacement(const std::string& out)
      : outPath(out), tempPath(temporaryPathFor(out)), workPath(workingPathFor(out)) {}
  ~FilePlacement() {
    discardOutput(temp, tempPath);
    discardOutput(work, workPath);
  }
  const std::string outPath;
  const std::string tempPath;
  const std::string workPath;
  OutputStream temp;        // the section being scanned
  OutputStream work;        // the sections placed so far, once one was
  CapsulePieces pieces;     // where the capsule pieces of the temporary file end
  bool moveTemp = false;    // the only placed section is whole in the temporary file
  bool failed = false;      // the new output cannot be made complete
  uint64_t writebackFrom = 0;  // temporary-file bytes written when writeback last started
  int placedEarlier = 0;    // earlier files' outputs placed meanwhile
};

// Sections are written in many small records and lines. A buffer far larger than a disk
// block lets each write(2) carry a quarter of a mebibyte instead of 4 KiB. One temporary
// and one working file are open at a time, so each has one buffer for the run.
constexpr size_t kOutputBufferSize = 1 << 18;

void discardOutput(OutputStream& out, const std::string& path) {
  if (out.file == nullptr) return;
  abandonOutput(out);
  fileHooks.remove(path.c_str());
}

// A section whose STATE records are all written inline so far may still become the output
// as it is, so its temporary file is worth writing to the disk early.
bool mayMoveTemporary(const FilePlacement& pl) {
  const ScanContext& ctx = scanContext;
  return kTemporaryFileIsOutputText && pl.work.file == nullptr &&
         ctx.stateList.items.size() < ctx.inlineStateCount;
}

// Follows the temporary file as it is written: capsule pieces are noted, and while the
// section may become the output as it is, each buffer's worth written starts on its way to
// the disk, so the sync before the move has little left to wait for.
void followTemporaryBytes(void* context, std::string_view bytes) {
  FilePlacement& pl = *static_cast<FilePlacement*>(context);
  // Once every STATE record of the section is written inline, none is inserted later and
  // only the count of bytes is still of use.
  const ScanContext& ctx = scanContext;
  if (ctx.stateList.items.size() < ctx.inlineStateCount)
    pl.pieces.written += bytes.size();
  else
    followWrittenBytes(&pl.pieces, bytes);
  if (pl.pieces.written - pl.writebackFrom < kOutputBufferSize) return;
  pl.writebackFrom = pl.pieces.written;
  if (mayMoveTemporary(pl)) startWriteback(pl.temp.file);
}

// The new output cannot be placed: message 13, and beside it the call's path and reason.
void reportPlacementFailure(FilePlacement& pl, const std::string& path, int error) {
  if (!pl.failed) {
    printMessage(MessageId::CannotCreateFile, {kToolName, pl.outPath});
    printFileDiagnostic(path, systemReason(error));
  }
  pl.failed = true;
}

// The buffer of the stream that sections are placed into: the working file, or the
// temporary file when a section kept in memory becomes the output there.
char placingBuffer[kOutputBufferSize];

// Opens the working file for the first section that goes into it.
bool openWorkingFile(FilePlacement& pl) {
  if (pl.work.file != nullptr) return true;
  pl.work.file = openWithRoom(createWorkingFile, pl.workPath);
  pl.work.failed = false;
  pl.work.error = pl.work.file == nullptr ? errno : 0;
  useOwnBuffer(pl.work, placingBuffer, kOutputBufferSize);
  return pl.work.file != nullptr;
}

// The section just scanned is still whole in the temporary file's buffer.
bool sectionInMemory(const FilePlacement& pl) {
  return pl.temp.handedOver == 0 && !pl.temp.failed;
}


// Appends the section just scanned to `to`, its deferred STATE records in place: from memory
// when it is all there, else from the temporary file.
void appendSection(FilePlacement& pl, bool statesAllInline, OutputStream& to) {
  const bool inMemory = sectionInMemory(pl);
  const std::string_view bytes(pl.temp.buffer, inMemory ? pl.temp.used : 0);
  if (inMemory && statesAllInline) pl.pieces.written = bytes.size();
  if (inMemory && !statesAllInline) followWrittenBytes(&pl.pieces, bytes);
  finishCapsulePieces(pl.pieces);
  const SectionSource source = inMemory ? SectionSource(bytes) : SectionSource(pl.temp.file);
  if (statesAllInline)
    copySectionRange(source, 0, pl.pieces.written, to);
  else
    copyWithStateRecords(source, pl.pieces, to);
}

// The file's only placed section becomes the output in its temporary file: as it is when its
// STATE records are all inline, or else written there from memory with its records.
void placeInTemporary(FilePlacement& pl, bool statesAllInline) {
  bool ok;
  if (statesAllInline) {
    ok = flushOutput(pl.temp);
  } else {
    OutputStream out;
    out.file = pl.temp.file;
    useOwnBuffer(out, placingBuffer, kOutputBufferSize);
    appendSection(pl, false, out);
    pl.temp.used = 0;
    ok = flushOutput(out);
    if (!ok) pl.temp.error = out.error;
  }
  if (!ok) {
    reportPlacementFailure(pl, pl.tempPath, pl.temp.error);
    discardOutput(pl.temp, pl.tempPath);
    return;
  }
  pl.moveTemp = true;
}

// Puts the section just scanned into the new output.
void placeSection(FilePlacement& pl, SectionResult result) {
  ScanContext& ctx = scanContext;
  if (!sectionFoundElements(ctx)) {
    discardOutput(pl.temp, pl.tempPath);
    return;
  }
  const bool inMemory = sectionInMemory(pl);
  if (!inMemory && !flushOutput(pl.temp)) reportPlacementFailure(pl, pl.tempPath, pl.temp.error);
  if (pl.failed) {
    discardOutput(pl.temp, pl.tempPath);
    return;
  }
  const bool statesAllInline = ctx.stateList.items.size() < ctx.inlineStateCount;
  if (kTemporaryFileIsOutputText && pl.work.file == nullptr &&
      result != SectionResult::NextSection && (statesAllInline || inMemory)) {
    placeInTemporary(pl, statesAllInline);
    return;
  }
  if (!openWorkingFile(pl)) {
    reportPlacementFailure(pl, pl.workPath, pl.work.error);
    discardOutput(pl.temp, pl.tempPath);
    return;
  }
  appendSection(pl, statesAllInline, pl.work);
  if (pl.work.failed)
    reportPlacementFailure(pl, pl.workPath, pl.work.error);
  else if (result == SectionResult::NextSection && drainOutput(pl.work))
    startWriteback(pl.work.file);  // written while the next section is scanned
  discardOutput(pl.temp, pl.tempPath);
}

// Hands the complete new output to the placing thread; returns the count of earlier outputs
// placed while it waited for room.
int handOver(FilePlacement& pl) {
  OutputStream& done = pl.moveTemp ? pl.temp : pl.work;
  const std::string& from = pl.moveTemp ? pl.tempPath : pl.workPath;
  if (!flushOutput(done)) {
    reportPlacementFailure(pl, from, done.error);
    return 0;
  }
  const long long size = ftello(done.file);
  FILE* file = done.file;
  done.file = nullptr;  // the placing thread owns it now
  return placeDurably(file, from, pl.outPath, size > 0 ? static_cast<uint64_t>(size) : 0);
}

void printSectionMessage(SectionResult result) {
  const ScanContext& ctx = scanContext;
  if (sectionFoundElements(ctx)) {
    printMessage(MessageId::SectionSummary,
                 {kToolName, ctx.operationCount, ctx.stateCount, ctx.entryActionCount,
                  ctx.exitActionCount, ctx.transitionCount, ctx.guardCount,
                  ctx.choicePointCount});
  } else if (result == SectionResult::UpToDate) {
    printMessage(MessageId::UpToDate, {kToolName});
  } else {
    printMessage(MessageId::NoStatesAndTransitions, {kToolName});
  }
}

// Creates the temporary file of the next section; false when it cannot be.
bool startTemporaryFile(FilePlacement& pl) {
  pl.temp.file = openWithRoom(createTemporaryFile, pl.tempPath);
  const int error = errno;
  pl.temp.failed = false;
  pl.temp.error = 0;
  // A section stays in this memory up to the limit. It is set aside once, not cleared, and
  // the system gives it pages only as a section writes into them.
  static std::unique_ptr<char[]> tempMemory;
  static size_t tempMemorySize = 0;
  if (tempMemorySize != runOptions.sectionMemoryLimit) {
    tempMemorySize = runOptions.sectionMemoryLimit;
    tempMemory.reset(new char[tempMemorySize]);
  }
  useOwnBuffer(pl.temp, tempMemory.get(), tempMemorySize);
  startCapsulePieces(pl.pieces);
  pl.writebackFrom = 0;
  pl.temp.watch = followTemporaryBytes;
  pl.temp.watchContext = &pl;
  if (pl.temp.file != nullptr) return true;
  printMessage(MessageId::CannotCreateTemporary, {kToolName});
  printFileDiagnostic(pl.tempPath, systemReason(error));
  return false;
}

// Scans and places the sections of the input one after the other; false when the new output
// cannot be complete (no temporary file, or a read error).
bool scanSections(FilePlacement& pl, LineReader& reader, const std::string& inPath) {
  bool haveSection = false;
  SectionResult result = SectionResult::EndOfInput;
  for (;;) {
    if (!startTemporaryFile(pl)) return false;
    if (haveSection && result == SectionResult::NextSection)
      writeHeaderLine(scanContext.lineBuffer, pl.temp);
    result = scanSection(reader, pl.temp);
    haveSection = true;
    if (reader.failed) {
      const int error = errno;
      discardOutput(pl.temp, pl.tempPath);
      printMessage(MessageId::CannotOpenFile, {kToolName, inPath});
      printFileDiagnostic(inPath, systemReason(error));
      return false;
    }
    placeSection(pl, result);
    printSectionMessage(result);
    pl.placedEarlier += settlePlacements();
    if (result != SectionResult::NextSection) return true;
  }
}

// The life of one file; returns the count of outputs placed meanwhile, earlier files' ones.
int rewriteFile(const std::string& inPath, const std::string& outPath) {
  ScanContext& ctx = scanContext;
  ctx.state = ScanState::Header;
  // Through a link, the input or the existing output may be an output of this run that still
  // waits: it is read as it is once placed, as it would be had each file been placed in turn.
  if (isSymbolicLink(inPath) || isSymbolicLink(outPath)) placeWaitingOutputs();
  // The input is never written: an output that is the input itself is refused unread.
  if (sameFile(inPath, outPath)) {
    printMessage(MessageId::CannotCreateFile, {kToolName, outPath});
    printFileDiagnostic(outPath, "the input file itself, never written");
    return 0;
  }
  FilePlacement pl(outPath);
  ctx.knownFdNumber = readFdNumber(outPath);
  // A working file that an interrupted run left beside the output is of no use any more.
  fileHooks.remove(pl.workPath.c_str());
  FILE* input = openWithRoom(openInputFile, inPath);
  if (input == nullptr) {
    const int error = errno;
    printMessage(MessageId::CannotOpenFile, {kToolName, inPath});
    printFileDiagnostic(inPath, systemReason(error));
    return 0;
  }
  LineReader reader;
  startReading(reader, input);
  // A file without any line has no header to start its section: it counts nothing.
  resetSectionCounts(ctx);
  const bool complete = scanSections(pl, reader, inPath);
  fileHooks.close(input);
  if (!complete || pl.failed || (!pl.moveTemp && pl.work.file == nullptr))
    return pl.placedEarlier;
  return pl.placedEarlier + handOver(pl);
}

}  // namespace

int processFdcFile(const std::string& inPath, const std::string& outPath) {
  const int placed = rewriteFile(inPath, outPath);
  return placed + settlePlacements();
}

std::optional<std::string> readFdNumber(const std::string& path) {
  FILE* file = openWithRoom(openInputFile, path);
  if (file == nullptr) return std::nullopt;
  LineReader reader;
  startReading(reader, file);
  std::optional<std::string> number;
  std::string_view line;
  while (readLinePiece(reader, line)) {
    if (!startsWith(line, FdNumberStart)) continue;
    number = fdNumber(line);
    break;
  }
  fileHooks.close(file);
  return number;
}

void dispatchLine(std::string_view& line, OutputStream& out) {
  scanHandlers()[static_cast<size_t>(scanContext.state)].line(line, out);
}

namespace {

// The section's last line outlives the reader's buffer: the header line of the next section
// is written from it. The held line gets bytes of its own, as it may be written in a later
// section or file.
SectionResult endSection(LineReader& in, std::string_view line, SectionResult result) {
  ScanContext& ctx = scanContext;
  ctx.lineBuffer.assign(line);
  in.kept = nullptr;
  ownBytes(ctx.heldLine);
  return result;
}

}  // namespace

SectionResult scanSection(LineReader& in, OutputStream& out) {
  ScanContext& ctx = scanContext;
  emptyList(ctx.stateList);
  emptyList(ctx.transitionList);
  in.kept = &ctx.heldLine;
  const StateHandlers* const table = scanHandlers();
  std::string_view line;
  for (;;) {
    const StateHandlers& handlers = table[static_cast<size_t>(ctx.state)];
    // After a run, the search for the next one is made anew unless the run ended at a
    // trigger byte; a line known to hold one goes straight to the line handler.
    RunOutcome run;
    if (handlers.run != nullptr) {
      run = handlers.run(in, out);
      if (run.tookLines && !run.triggerNext) continue;
    }
    if (!readLinePiece(in, line)) {
      writeBytes(out, TreeEnd);
      return endSection(in, line, SectionResult::EndOfInput);
    }
    if (ctx.state == ScanState::UpToDate) return endSection(in, line, SectionResult::UpToDate);
    if (handlers.quietLine != nullptr && !run.triggerNext && !handlers.holdsTrigger(line))
      handlers.quietLine(line, out);
    else
      handlers.line(line, out);
    if (ctx.state == ScanState::Header) {
      writeBytes(out, TreeEnd);
      return endSection(in, line, SectionResult::NextSection);
    }
  }
}

void writeHeaderLine(std::string_view line, OutputStream& out) {
  ScanContext& ctx = scanContext;
  size_t lineEnd = line.find_first_of("\r\n");
  if (lineEnd == std::string_view::npos) lineEnd = line.size();
  std::string header;
  header.reserve(line.size() + HeaderLineInsert.size() + ctx.generatorVersion.size());
  header.append(line.substr(0, lineEnd));
  header.append(HeaderLineInsert);
  header.append(ctx.generatorVersion);
  header.append(line.substr(lineEnd));
  writeBytes(out, header);
  ctx.state = ScanState::Preamble;
  resetSectionCounts(ctx);
}
