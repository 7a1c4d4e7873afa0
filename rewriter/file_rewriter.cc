// The per-file procedure. All placed sections of one input file are assembled in a working
// file beside the output and moved over it in one step after the last section, so a reader
// or a later run never sees a half-written output and a failure leaves the old one as it was.
#include "rewriter/file_rewriter.h"

#include <cstdio>

#include "driver/message_output.h"
#include "platform/platform.h"
#include "recognizer/action_copiers.h"
#include "recognizer/body_recognizer.h"
#include "recognizer/branch_binder.h"
#include "recognizer/inline_chains.h"
#include "rewriter/fdc_records.h"
#include "rewriter/section_copy.h"
#include "rewriter/section_prologue.h"

namespace {

// What the placing of one input file's sections has reached.
struct FilePlacement {
  std::string outPath;
  std::string tempPath;
  std::string workPath;
  OutputStream temp;        // the section being scanned
  OutputStream work;        // the sections placed so far, once one was
  CapsulePieces pieces;     // where the capsule pieces of the temporary file end
  bool moveTemp = false;    // the only placed section is whole in the temporary file
  bool failed = false;      // the new output cannot be made complete
  uint64_t writebackFrom = 0;  // temporary-file bytes written when writeback last started
};

FilePlacement* activePlacement = nullptr;

// Sections are written in many small records and lines. A stream buffer far larger than a
// disk block lets each write(2) carry a quarter of a mebibyte instead of 4 KiB. One
// temporary and one working file are open at a time, so each has one buffer for the run.
constexpr size_t kOutputBufferSize = 1 << 18;

void useOutputBuffer(FILE* file, char* buffer) {
  if (file != nullptr) std::setvbuf(file, buffer, _IOFBF, kOutputBufferSize);
}

void startWriteback(FILE* file) {
  if (fileHooks.startWriteback != nullptr) fileHooks.startWriteback(file);
}

// A section whose STATE records are all written inline so far may still become the output
// as it is, so its temporary file is worth writing to the disk early.
bool mayMoveTemporary(const FilePlacement& pl) {
  const ScanContext& ctx = scanContext;
  return kTemporaryFileIsOutputText && pl.work.file == nullptr &&
         ctx.stateListLength < ctx.inlineStateCount;
}

// Follows the temporary file as it is written: capsule pieces are noted, and while the
// section may become the output as it is, each buffer's worth written starts on its way to
// the disk, so the sync before the move has little left to wait for.
void followTemporaryBytes(void* context, std::string_view bytes) {
  FilePlacement& pl = *static_cast<FilePlacement*>(context);
  followWrittenBytes(&pl.pieces, bytes);
  if (pl.pieces.written - pl.writebackFrom < kOutputBufferSize) return;
  pl.writebackFrom = pl.pieces.written;
  if (mayMoveTemporary(pl)) startWriteback(pl.temp.file);
}

void reportPlacementFailure(FilePlacement& pl) {
  if (!pl.failed) printMessage(MessageId::CannotCreateFile, {kToolName, pl.outPath});
  pl.failed = true;
}

void discardTemporary(FilePlacement& pl) {
  if (pl.temp.file == nullptr) return;
  abandonOutput(pl.temp);
  fileHooks.remove(pl.tempPath.c_str());
}

void discardWork(FilePlacement& pl) {
  if (pl.work.file != nullptr) abandonOutput(pl.work);
  if (!pl.workPath.empty()) fileHooks.remove(pl.workPath.c_str());
  pl.workPath.clear();
  if (pl.moveTemp) fileHooks.remove(pl.tempPath.c_str());
  pl.moveTemp = false;
}

// Puts the section just scanned into the new output.
void placeSection(FilePlacement& pl, SectionResult result) {
  ScanContext& ctx = scanContext;
  if (!sectionFoundElements(ctx)) {
    discardTemporary(pl);
    return;
  }
  if (pl.temp.failed || !fileHooks.flush(pl.temp.file)) reportPlacementFailure(pl);
  if (pl.failed) {
    discardTemporary(pl);
    return;
  }
  const bool statesAllInline = ctx.stateListLength < ctx.inlineStateCount;
  if (mayMoveTemporary(pl) && result != SectionResult::NextSection) {
    // The file's only placed section is complete as scanned: it is moved into place as it is.
    if (finishOutput(pl.temp)) {
      pl.moveTemp = true;
    } else {
      reportPlacementFailure(pl);
      fileHooks.remove(pl.tempPath.c_str());
    }
    return;
  }
  if (pl.work.file == nullptr) {
    pl.workPath = workingPathFor(pl.outPath);
    pl.work.file = createWorkingFile(pl.workPath);
    pl.work.failed = false;
    static char workBuffer[kOutputBufferSize];
    useOutputBuffer(pl.work.file, workBuffer);
    if (pl.work.file == nullptr) {
      pl.workPath.clear();  // nothing of this run's has the name
      reportPlacementFailure(pl);
      discardTemporary(pl);
      return;
    }
  }
  finishCapsulePieces(pl.pieces);
  if (statesAllInline) {
    copyFileRange(pl.temp.file, 0, pl.pieces.written, pl.work);
  } else if (!copyWithStateRecords(pl.temp.file, pl.pieces, pl.work)) {
    // Records after more capsule pieces than were noted: the line pass places them.
    LineReader source;
    if (std::fseek(pl.temp.file, 0, SEEK_SET) != 0) {
      pl.work.failed = true;
    } else {
      startReading(source, pl.temp.file);
      insertStateRecords(source, pl.work);
      if (source.failed) pl.work.failed = true;
    }
  }
  if (pl.work.failed)
    reportPlacementFailure(pl);
  else if (result == SectionResult::NextSection)
    startWriteback(pl.work.file);  // written while the next section is scanned
  discardTemporary(pl);
}

// Moves the assembled output over the output file; false when it could not be.
bool moveIntoPlace(FilePlacement& pl) {
  if (pl.moveTemp) {
    pl.moveTemp = false;
    if (fileHooks.replace(pl.tempPath.c_str(), pl.outPath.c_str())) return true;
    fileHooks.remove(pl.tempPath.c_str());
    return false;
  }
  bool ok = finishOutput(pl.work) && fileHooks.replace(pl.workPath.c_str(), pl.outPath.c_str());
  if (!ok) fileHooks.remove(pl.workPath.c_str());
  pl.workPath.clear();
  return ok;
}

// Discards the working files of a rewrite that an exception (memory running out) cuts short,
// while they are still known: the placement itself goes away as the stack unwinds.
struct PlacementGuard {
  FilePlacement& pl;
  ~PlacementGuard() {
    if (activePlacement != &pl) return;
    discardTemporary(pl);
    discardWork(pl);
    activePlacement = nullptr;
  }
};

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

}  // namespace

int processFdcFile(const std::string& inPath, const std::string& outPath) {
  ScanContext& ctx = scanContext;
  ctx.state = ScanState::Header;
  // The input is never written: an output that is the input itself is refused unread.
  if (sameFile(inPath, outPath)) {
    printMessage(MessageId::CannotCreateFile, {kToolName, outPath});
    return 0;
  }
  FilePlacement pl;
  pl.outPath = outPath;
  pl.tempPath = temporaryPathFor(outPath);
  ctx.knownFdNumber = readFdNumber(outPath);
  // A working file that an interrupted run left beside the output is of no use any more.
  fileHooks.remove(workingPathFor(outPath).c_str());

  FILE* input = openInputFile(inPath);
  if (input == nullptr) {
    printMessage(MessageId::CannotOpenFile, {kToolName, inPath});
    return 0;
  }
  activePlacement = &pl;
  PlacementGuard guard{pl};
  LineReader reader;
  startReading(reader, input);
  // A file without any line has no header to start its section: it counts nothing.
  resetSectionCounts(ctx);

  bool complete = true;
  bool haveSection = false;
  SectionResult result = SectionResult::EndOfInput;
  for (;;) {
    pl.temp.file = createTemporaryFile(pl.tempPath);
    pl.temp.failed = false;
    static char tempBuffer[kOutputBufferSize];
    useOutputBuffer(pl.temp.file, tempBuffer);
    startCapsulePieces(pl.pieces);
    pl.writebackFrom = 0;
    pl.temp.watch = followTemporaryBytes;
    pl.temp.watchContext = &pl;
    if (pl.temp.file == nullptr) {
      printMessage(MessageId::CannotCreateTemporary, {kToolName});
      complete = false;
      break;
    }
    if (haveSection && result == SectionResult::NextSection)
      writeHeaderLine(ctx.lineBuffer, pl.temp);
    result = scanSection(reader, pl.temp);
    haveSection = true;
    if (reader.failed) {
      discardTemporary(pl);
      printMessage(MessageId::CannotOpenFile, {kToolName, inPath});
      complete = false;
      break;
    }
    placeSection(pl, result);
    printSectionMessage(result);
    if (result != SectionResult::NextSection) break;
  }
  fileHooks.close(input);

  int written = 0;
  if (complete && !pl.failed && (pl.moveTemp || pl.work.file != nullptr)) {
    if (moveIntoPlace(pl))
      written = 1;
    else
      reportPlacementFailure(pl);
  }
  discardWork(pl);
  activePlacement = nullptr;
  return written;
}

std::optional<std::string> readFdNumber(const std::string& path) {
  ScanContext& ctx = scanContext;
  FILE* file = openInputFile(path);
  if (file == nullptr) return std::nullopt;
  LineReader reader;
  startReading(reader, file);
  std::optional<std::string> number;
  while (readLinePiece(reader, ctx.lineBuffer)) {
    if (!startsWith(ctx.lineBuffer, FdNumberStart)) continue;
    number = fdNumber(ctx.lineBuffer);
    break;
  }
  fileHooks.close(file);
  return number;
}

void dispatchLine(std::string& line, OutputStream& out) {
  ScanContext& ctx = scanContext;
  switch (ctx.state) {
    case ScanState::Header: writeHeaderLine(line, out); break;
    case ScanState::Preamble: handlePreambleLine(line, out); break;
    case ScanState::LevelList: handleLevelListLine(line, out); break;
    case ScanState::LevelSkip: handleLevelSkipLine(line, out); break;
    case ScanState::ViewSkip: handleViewSkipLine(line, out); break;
    case ScanState::FileNode: handleFileNodeLine(line, out); break;
    case ScanState::Body: recognizeBodyLine(line, out); break;
    case ScanState::BranchWait: bindBranch(line, out); break;
    case ScanState::InlineChain:
      if (ctx.dialect == MarkerDialect::LegacyChains)
        handleLegacyChainLine(line, out);
      else if (ctx.dialect == MarkerDialect::CommentedChains ||
               ctx.dialect == MarkerDialect::ElementMarkers)
        handleChainLine(line, out);
      break;
    case ScanState::OperationCopy: copyOperationBody(line, out); break;
    case ScanState::EntryCopy: copyEntryBody(line, out); break;
    case ScanState::ExitCopy: copyExitBody(line, out); break;
    case ScanState::UpToDate: break;
  }
}

SectionResult scanSection(LineReader& in, OutputStream& out) {
  ScanContext& ctx = scanContext;
  emptyList(ctx.stateList);
  emptyList(ctx.transitionList);
  for (;;) {
    if (!readLinePiece(in, ctx.lineBuffer)) {
      writeBytes(out, TreeEnd);
      return SectionResult::EndOfInput;
    }
    if (ctx.state == ScanState::UpToDate) return SectionResult::UpToDate;
    dispatchLine(ctx.lineBuffer, out);
    if (ctx.state == ScanState::Header) {
      writeBytes(out, TreeEnd);
      return SectionResult::NextSection;
    }
  }
}

void insertStateRecords(LineReader& source, OutputStream& dest) {
  ScanContext& ctx = scanContext;
  static std::string line;
  while (readLinePiece(source, line)) {
    writeBytes(dest, line);
    if (!startsWith(line, CapsuleRecordStart) || ctx.stateList.items.empty()) continue;
    // Each listed element takes the next running position k; it is written while the list
    // length is at least k, so only the first capsule lines of a section get records.
    const uint64_t first = ctx.inlineStateCount;
    const uint64_t count = ctx.stateList.items.size();
    for (uint64_t i = 0; i < count && first + i <= ctx.stateListLength; ++i) {
      const ModelElement& element = ctx.stateList.items[i];
      writeRecord(dest, StateRecord, {element.name, element.branchId, element.name});
    }
    ctx.inlineStateCount = first + count;
  }
}

void writeHeaderLine(std::string& line, OutputStream& out) {
  ScanContext& ctx = scanContext;
  size_t lineEnd = line.find_first_of("\r\n");
  if (lineEnd == std::string::npos) lineEnd = line.size();
  std::string header;
  header.reserve(line.size() + HeaderLineInsert.size() + ctx.generatorVersion.size());
  header.append(line, 0, lineEnd);
  header.append(HeaderLineInsert);
  header.append(ctx.generatorVersion);
  header.append(line, lineEnd, std::string::npos);
  writeBytes(out, header);
  ctx.state = ScanState::Preamble;
  resetSectionCounts(ctx);
}

void discardWorkingFiles() {
  if (activePlacement == nullptr) return;
  discardTemporary(*activePlacement);
  discardWork(*activePlacement);
  activePlacement = nullptr;
}
