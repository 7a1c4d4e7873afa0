// The per-file procedure: a file read through a link waits for the outputs before it, an
// output that is the input itself is refused, then each section is scanned, placed and told.
#include "rewriter/file_rewriter.h"

#include <cerrno>

#include "output/message_queue.h"
#include "platform/platform.h"
#include "rewriter/line_reader.h"
#include "rewriter/output_assembly.h"
#include "rewriter/scan_context.h"
#include "rewriter/second_reading.h"
#include "rewriter/section_loop.h"

namespace {

void printSectionMessage(const ScanContext& ctx, MessageQueue& messages, SectionResult result) {
  if (sectionFoundElements(ctx)) {
    messages.print(MessageId::SectionSummary,
                   {kToolName, ctx.operationCount, ctx.stateCount, ctx.entryActionCount,
                    ctx.exitActionCount, ctx.transitionCount, ctx.guardCount,
                    ctx.choicePointCount});
  } else if (result == SectionResult::UpToDate) {
    messages.print(MessageId::UpToDate, {kToolName});
  } else {
    messages.print(MessageId::NoStatesAndTransitions, {kToolName});
  }
}

// Message 11 for the input, with the system's reason beside it.
void reportUnreadable(MessageQueue& messages, const std::string& inPath, int error) {
  messages.print(MessageId::CannotOpenFile, {kToolName, inPath});
  messages.printFileDiagnostic(inPath, systemReason(error));
}

// Scans and places the sections of the input one after the other; false when the new output
// cannot be complete (no temporary file, or a read error). `placedEarlier` gains the earlier
// files' outputs placed meanwhile.
bool scanSections(ScanContext& ctx, FileOutput& output, LineReader& reader,
                  InputReading& reading, const std::string& inPath, int& placedEarlier) {
  MessageQueue& messages = output.placer.messages();
  bool haveSection = false;
  SectionResult result = SectionResult::EndOfInput;
  for (;;) {
    if (!startSection(output)) return false;
    const bool writesHeader = haveSection && result == SectionResult::NextSection;
    if (output.again.scanAgain != nullptr) noteSectionStart(reading, writesHeader);
    if (writesHeader) writeHeaderLine(ctx, ctx.lineBuffer, output.section.stream);
    result = scanSection(ctx, reader, output.section.stream);
    haveSection = true;
    if (reader.failed) {
      const int error = errno;
      discardSection(output);
      reportUnreadable(messages, inPath, error);
      return false;
    }
    if (!placeSection(output, result)) {
      reportUnreadable(messages, inPath, reading.error);
      return false;
    }
    printSectionMessage(ctx, messages, result);
    placedEarlier += output.placer.settle();
    if (result != SectionResult::NextSection) return true;
  }
}

// The input, closed once its scan has ended, however it ended, out of memory included.
struct OpenInput {
  explicit OpenInput(FILE* file) : file(file) {}
  ~OpenInput() { close(); }
  OpenInput(const OpenInput&) = delete;
  OpenInput& operator=(const OpenInput&) = delete;
  void close() {
    if (file != nullptr) fileHooks.close(file);
    file = nullptr;
  }
  FILE* file;
};

// The life of one file; returns the count of outputs placed meanwhile, earlier files' ones.
int rewriteFile(ScanContext& ctx, const std::string& inPath, const std::string& outPath,
                OutputSide& placer, OutputMemory& memory) {
  MessageQueue& messages = placer.messages();
  ctx.messages = &messages;
  ctx.state = ScanState::Header;
  // Where the output folder had no entry of the output's name, there is nothing to look at.
  const bool outputMayExist = placer.mayHold(outPath);
  // Through a link, the input or the existing output may be an output of this run that still
  // waits: it is read as it is once placed, as it would be had each file been placed in turn.
  // Where an open file blocks its other names, one whose input or output has several names
  // (maybe a waiting output's) waits too, or the move of that output would fail.
  if (isSymbolicLink(inPath) || (outputMayExist && isSymbolicLink(outPath)) ||
      (kOpenFileBlocksItsOtherNames &&
       (hasSeveralNames(inPath) || (outputMayExist && hasSeveralNames(outPath)))))
    placer.placeWaitingOutputs();
  // The input is never written: an output that is the input itself is refused unread.
  if (outputMayExist && sameFile(inPath, outPath)) {
    messages.print(MessageId::CannotCreateFile, {kToolName, outPath});
    messages.printFileDiagnostic(outPath, "the input file itself, never written");
    return 0;
  }
  FileOutput output(ctx, outPath, placer, memory);
  // An output that still waits under this file's temporary or working name (inputs whose
  // names differ only in case share them) is placed before the names are used again.
  if (placer.holds(output.tempPath) || placer.holds(output.workPath)) placer.placeWaitingOutputs();
  ctx.knownFdNumber = outputMayExist ? readFdNumber(outPath, placer) : std::nullopt;
  // A working file that an interrupted run left beside the output is of no use any more;
  // where the folder is not locked, it may be another run's in progress, and stays.
  if (leftoversRemovable(CreatedIn::OutputFolder) && placer.mayHold(output.workPath))
    removeLeftover(output.workPath);
  OpenInput input(placer.openWithRoom(openInputFile, inPath));
  if (input.file == nullptr) {
    reportUnreadable(messages, inPath, errno);
    return 0;
  }
  LineReader reader;
  reader.mayReadAhead = true;  // stopped below, before the input is closed
  startReading(reader, input.file);
  // A section whose STATE records go at its capsule record may be read twice rather than
  // written twice, where the input can tell whether it changed in between.
  InputReading reading;
  if (mayReadAgain(reading, ctx, reader, input.file))
    output.again = SecondReading{scanSectionAgain, &reading};
  // A file without any line has no header to start its section: it counts nothing.
  resetSectionCounts(ctx);
  int placedEarlier = 0;
  const bool complete = scanSections(ctx, output, reader, reading, inPath, placedEarlier);
  stopReading(reader);
  input.close();
  if (!complete) return placedEarlier;
  return placedEarlier + handOverOutput(output);
}

}  // namespace

int processFdcFile(ScanContext& ctx, const std::string& inPath, const std::string& outPath,
                   OutputSide& side, OutputMemory& memory) {
  const int placed = rewriteFile(ctx, inPath, outPath, side, memory);
  return placed + side.settle();
}
