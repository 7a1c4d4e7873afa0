// Output assembly: the temporary file of each section, the working file the sections are
// appended to, the placing of a section in the way chosen for it, and the hand-over of the
// finished output to the placer.
#include "rewriter/output_assembly.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "output/message_queue.h"
#include "platform/platform.h"
#include "rewriter/placing_way.h"
#include "rewriter/record_templates.h"
#include "rewriter/section_copy.h"

namespace {

// While a section may become the output as it is, each this many bytes written to its
// temporary file start on their way to the disk.
constexpr uint64_t kWritebackStep = uint64_t{1} << 18;

void discardOutput(OutputStream& out, const std::string& path) {
  if (out.file == nullptr) return;
  abandonOutput(out);
  removeCreatedFile(path, CreatedIn::OutputFolder);
  rethrowWhatWritingBehindThrew(out);
}

bool statesAllInline(const ScanContext& ctx) {
  return ctx.stateList.items.size() < ctx.inlineStateCount;
}

// A section whose STATE records are all written inline so far may still become the output
// as it is, so its temporary file is worth writing to the disk early.
bool mayMoveTemporary(const FileOutput& output) {
  return kTemporaryFileIsOutputText && output.work.file == nullptr &&
         statesAllInline(output.scan);
}

// Follows the temporary file as it is written: capsule pieces are noted, and while the
// section may become the output as it is, each step's worth written starts on its way to
// the disk and a larger step's worth is synced behind the scan, so the sync before the move
// has little left to wait for.
void followTemporaryBytes(void* context, std::string_view bytes) {
  FileOutput& output = *static_cast<FileOutput*>(context);
  // A section that outgrows its memory with states listed and none of their records written
  // inline has them inserted at its capsule record, so its bytes would have to be written
  // twice: where the input can be read again, they are let go from then on, and the section
  // is written straight into the output from a second reading once its records are known.
  // (What went to the temporary file before is written over.)
  OutputStream& temp = output.section.stream;
  if (!temp.watchOnly && output.again.scanAgain != nullptr && output.scan.inlineStateCount == 0 &&
      !output.scan.stateList.items.empty())
    temp.watchOnly = true;
  // Once every STATE record of the section is written inline, none is inserted later and
  // only the count of bytes is still of use.
  if (statesAllInline(output.scan))
    output.pieces.written += bytes.size();
  else
    followWrittenBytes(&output.pieces, bytes);
  if (output.pieces.written - output.writebackFrom < kWritebackStep) return;
  output.writebackFrom = output.pieces.written;
  if (!mayMoveTemporary(output)) return;
  startWritebackOf(temp);
  if (output.pieces.written - output.syncedFrom < kSyncBehindStep) return;
  output.syncedFrom = output.pieces.written;
  syncBehind(temp.file);
}

// The new output cannot be placed: message 13, and beside it the call's path and reason.
void reportPlacementFailure(FileOutput& output, const std::string& path, int error) {
  if (!output.failed) {
    MessageQueue& messages = output.placer.messages();
    messages.print(MessageId::CannotCreateFile, {kToolName, output.outPath});
    messages.printFileDiagnostic(path, systemReason(error));
  }
  output.failed = true;
}

// Opens the working file for the first section that goes into it.
bool openWorkingFile(FileOutput& output) {
  OutputStream& work = output.work;
  if (work.file != nullptr) return true;
  work.file = output.placer.openWithRoom(createWorkingFile, output.workPath);
  work.failed = false;
  work.error = work.file == nullptr ? errno : 0;
  useOwnBuffer(work, output.memory.placing.get(), OutputMemory::kPlacingBufferSize);
  // Big sections are appended behind the scan.
  work.mayWriteBehind = true;
  return work.file != nullptr;
}

// Appends the section just scanned to `to`, its deferred STATE records in place: from memory
// when it is all there, else from the temporary file.
void appendSection(FileOutput& output, bool allInline, OutputStream& to) {
  SectionMemory& section = output.section;
  const bool inMemory = !section.spilled();
  const std::string_view bytes = section.kept();
  if (inMemory && allInline) output.pieces.written = bytes.size();
  if (inMemory && !allInline) followWrittenBytes(&output.pieces, bytes);
  finishCapsulePieces(output.pieces);
  const SectionSource source =
      inMemory ? SectionSource(bytes) : SectionSource(section.stream.file);
  if (allInline)
    copySectionRange(source, 0, output.pieces.written, to);
  else
    copyWithStateRecords(output.scan, source, output.pieces, to);
}

// The file's only placed section becomes the output in its temporary file: as it is, or
// written there from memory with its records.
void placeInTemporary(FileOutput& output, PlacingWay way) {
  OutputStream& temp = output.section.stream;
  bool ok;
  if (way == PlacingWay::MoveTemporary) {
    ok = flushOutput(temp);
  } else {
    OutputStream out;
    out.file = temp.file;
    useOwnBuffer(out, output.memory.placing.get(), OutputMemory::kPlacingBufferSize);
    appendSection(output, false, out);
    temp.used = 0;
    ok = flushOutput(out);
    if (!ok) temp.error = out.error;
  }
  if (!ok) {
    reportPlacementFailure(output, output.tempPath, temp.error);
    discardSection(output);
    return;
  }
  output.moveTemp = true;
}

// Appends the section to the working file; one that another section follows is written on
// while the next one is scanned.
void appendToWorkingFile(FileOutput& output, SectionResult result) {
  if (!openWorkingFile(output)) {
    reportPlacementFailure(output, output.workPath, output.work.error);
    discardSection(output);
    return;
  }
  appendSection(output, statesAllInline(output.scan), output.work);
  // What was written behind the scan is waited for here, so that a failure of it is the
  // section's, reported before anything more is printed.
  if (!drainOutput(output.work))
    reportPlacementFailure(output, output.workPath, output.work.error);
  else if (result == SectionResult::NextSection)
    startWriteback(output.work.file);
  discardSection(output);
}

// Takes the bytes of a section read the second time and writes them on to the output, with the
// STATE records that the first reading learned written right after the capsule pieces that
// take them; once every record is written, the section's own stream writes straight to the
// output, behind the scan. Each step's worth written starts on its way to the disk, and a
// larger step's worth is synced behind.
struct ForwardedSection {
  FileOutput* output = nullptr;
  OutputStream* to = nullptr;
  ElementList states;       // the section's state list, as the first reading left it
  uint64_t first = 0;       // its inlineStateCount then
  uint64_t withRecords = 0;  // the capsule pieces that take records
  const uint64_t* ends = nullptr;
  uint64_t recordsWritten = 0;  // pieces whose records are written
  std::string firstName;        // the list's first element, for the second piece
  int32_t firstBranchId = 0;
  uint64_t forwarded = 0;       // section bytes written on
  uint64_t writebackFrom = 0;
  uint64_t syncedFrom = 0;
};

// The records after the next capsule piece that takes them. The first reading's list is let
// go once the first piece has its records, while the second reading lists the states anew:
// the second piece, when there is one, takes the first element's record only.
void writeRecordsOfPiece(ForwardedSection& f) {
  if (f.recordsWritten == 0) {
    writeStateRecordsOfPiece(f.states, f.first, 0, *f.to);
    if (f.withRecords > 1) {
      const ListedElement& element = f.states.items.front();
      f.firstName = element.name();
      f.firstBranchId = element.branchId;
    }
    emptyList(f.states);
  } else {
    writeRecord<StateRecord>(*f.to, f.firstName, f.firstBranchId, f.firstName);
  }
  ++f.recordsWritten;
}

// Counts the bytes `out` writes on to the output.
void countForwarded(ForwardedSection& f, size_t bytes, OutputStream& out) {
  f.forwarded += bytes;
  if (f.forwarded - f.writebackFrom < kWritebackStep) return;
  f.writebackFrom = f.forwarded;
  startWritebackOf(out);
  if (f.forwarded - f.syncedFrom < kSyncBehindStep) return;
  f.syncedFrom = f.forwarded;
  syncBehind(out.file);
}

// The section's stream writing straight to the output: only counted here.
void followDirectBytes(void* context, std::string_view bytes) {
  ForwardedSection& f = *static_cast<ForwardedSection*>(context);
  countForwarded(f, bytes.size(), f.output->section.stream);
}

// Every record is written: what `to` holds goes first, then the section's stream writes the
// bytes it is handing over now, and all after them, to the output itself. False when the
// output failed already (the bytes are then forwarded to no effect).
bool writeStraightOn(ForwardedSection& f) {
  if (!drainOutput(*f.to)) return false;
  OutputStream& section = f.output->section.stream;
  section.file = f.to->file;
  section.watchOnly = false;
  section.watch = followDirectBytes;
  // The first reading told how much is left: as many bytes as would have a section's
  // temporary file written behind are written behind at once, fewer by the scan's thread.
  const uint64_t left = f.output->pieces.written - f.forwarded;
  section.fullBuffers =
      left >= uint64_t{kFullBuffersBeforeWritingBehind} * section.capacity
          ? kFullBuffersBeforeWritingBehind
          : 0;
  return true;
}

void forwardSectionBytes(void* context, std::string_view bytes) {
  ForwardedSection& f = *static_cast<ForwardedSection*>(context);
  if (f.recordsWritten == f.withRecords && writeStraightOn(f)) {
    followDirectBytes(context, bytes);
    return;
  }
  while (f.recordsWritten < f.withRecords && f.forwarded + bytes.size() >= f.ends[f.recordsWritten]) {
    const size_t before = static_cast<size_t>(f.ends[f.recordsWritten] - f.forwarded);
    writeLarge(*f.to, bytes.substr(0, before));
    f.forwarded += before;
    bytes.remove_prefix(before);
    writeRecordsOfPiece(f);
  }
  writeLarge(*f.to, bytes);
  countForwarded(f, bytes.size(), *f.to);
}

// Reads the section again and writes it to `to`, its records in place; false when the input
// did not give the same section. A failed write fails `to`.
bool readSectionAgain(FileOutput& output, SectionResult result, OutputStream& to) {
  ScanContext& ctx = output.scan;
  finishCapsulePieces(output.pieces);
  ForwardedSection f;
  f.output = &output;
  f.to = &to;
  f.first = ctx.inlineStateCount;
  f.withRecords = capsulePiecesWithRecords(ctx.stateList, f.first, output.pieces);
  f.ends = output.pieces.ends;
  // The second scan lists the states anew; the records come from the first one's list.
  const bool allInline = statesAllInline(ctx);
  const size_t listed = ctx.stateList.items.size();
  if (!allInline) std::swap(f.states, ctx.stateList);
  if (!allInline) handIndexOver(f.states, ctx.stateList);
  if (allInline) f.withRecords = 0;
  // The section's stream writes to the output for a while; however the reading ends, it is
  // the temporary file's again afterwards, with no write behind under way.
  struct OwnFileAgain {
    OutputStream& section;
    FILE* const temporary;
    ~OwnFileAgain() {
      stopWritingBehind(section);
      section.file = temporary;
      section.failed = false;
      section.error = 0;
      section.watch = nullptr;
      section.watchOnly = false;
      section.used = 0;
    }
  };
  OutputStream& section = output.section.stream;
  section.used = 0;
  section.handedOver = 0;
  section.watch = forwardSectionBytes;
  section.watchContext = &f;
  section.watchOnly = true;
  bool read;
  {
    const OwnFileAgain own{section, section.file};
    read = output.again.scanAgain(output.again.context, result, section);
    // The last bytes, and the writes behind the scan; a failure of those is the output's.
    if (!drainOutput(section) && !to.failed) {
      to.failed = true;
      to.error = section.error;
    }
  }
  const bool same = read && (to.failed || (f.forwarded == output.pieces.written &&
                                           f.recordsWritten == f.withRecords)) &&
                    ctx.stateList.items.size() == listed;
  if (same && !allInline) raiseInlineStateCount(ctx, output.pieces);
  return same;
}

// The file's only placed section, read again into its temporary file, which becomes the
// output; false when the input did not give the same section.
bool readAgainIntoTemporary(FileOutput& output, SectionResult result) {
  OutputStream out;
  out.file = output.section.stream.file;
  useOwnBuffer(out, output.memory.placing.get(), OutputMemory::kPlacingBufferSize);
  // The records the first reading learned, and the bytes before them, are written behind
  // the second reading.
  out.mayWriteBehind = true;
  // The section's bytes written there before they were let go are written over: the second
  // reading writes them again, and more.
  if (fseeko(out.file, 0, SEEK_SET) != 0) {
    reportPlacementFailure(output, output.tempPath, errno);
    discardSection(output);
    return true;
  }
  if (!readSectionAgain(output, result, out)) {
    // The writes behind `out` end before the file they write to is closed.
    stopWritingBehind(out);
    discardSection(output);
    rethrowWhatWritingBehindThrew(out);
    return false;
  }
  if (!flushOutput(out)) {
    reportPlacementFailure(output, output.tempPath, out.error);
    discardSection(output);
    return true;
  }
  output.moveTemp = true;
  return true;
}

// A section read again and appended to the working file; false when the input did not give
// the same section.
bool readAgainIntoWorkingFile(FileOutput& output, SectionResult result) {
  if (!openWorkingFile(output)) {
    reportPlacementFailure(output, output.workPath, output.work.error);
    discardSection(output);
    return true;
  }
  const bool same = readSectionAgain(output, result, output.work);
  if (same && !drainOutput(output.work))
    reportPlacementFailure(output, output.workPath, output.work.error);
  else if (same && result == SectionResult::NextSection)
    startWriteback(output.work.file);
  discardSection(output);
  return same;
}

}  // namespace

FileOutput::FileOutput(ScanContext& scan, const std::string& out, OutputSide& placer,
                       OutputMemory& memory)
    : scan(scan),
      placer(placer),
      memory(memory),
      outPath(out),
      tempPath(temporaryPathFor(out)),
      workPath(workingPathFor(out)) {}

FileOutput::~FileOutput() {
  discardOutput(section.stream, tempPath);
  discardOutput(work, workPath);
}

bool startSection(FileOutput& output) {
  OutputStream& temp = output.section.stream;
  temp.file = output.placer.openWithRoom(createTemporaryFile, output.tempPath);
  const int error = errno;
  temp.failed = false;
  temp.error = 0;
  useSectionMemory(output.section, output.memory);
  startCapsulePieces(output.pieces);
  output.writebackFrom = 0;
  output.syncedFrom = 0;
  temp.watch = followTemporaryBytes;
  temp.watchContext = &output;
  // A big section is written to its temporary file behind the scan.
  temp.mayWriteBehind = true;
  temp.watchOnly = false;
  if (temp.file != nullptr) return true;
  MessageQueue& messages = output.placer.messages();
  messages.print(MessageId::CannotCreateTemporary, {kToolName});
  messages.printFileDiagnostic(output.tempPath, systemReason(error));
  return false;
}

bool placeSection(FileOutput& output, SectionResult result) {
  PlacingFacts facts;
  facts.foundElements = sectionFoundElements(output.scan);
  facts.spilled = output.section.spilled();
  // A spilled section is flushed to its temporary file before anything is made of it (its
  // last bytes may be the first ones let go).
  if (facts.foundElements && facts.spilled && !flushOutput(output.section.stream))
    reportPlacementFailure(output, output.tempPath, output.section.stream.error);
  facts.letGo = output.section.stream.watchOnly;
  facts.failed = output.failed;
  facts.temporaryIsOutputText = kTemporaryFileIsOutputText;
  facts.workingFileOpen = output.work.file != nullptr;
  facts.lastSection = result != SectionResult::NextSection;
  facts.statesAllInline = statesAllInline(output.scan);
  const PlacingWay way = choosePlacingWay(facts);
  switch (way) {
    case PlacingWay::Discard:
      discardSection(output);
      return true;
    case PlacingWay::MoveTemporary:
    case PlacingWay::WriteTemporaryFromMemory:
      placeInTemporary(output, way);
      return true;
    case PlacingWay::AppendToWorkingFile:
      appendToWorkingFile(output, result);
      return true;
    case PlacingWay::ReadAgainIntoTemporary:
      return readAgainIntoTemporary(output, result);
    case PlacingWay::ReadAgainIntoWorkingFile:
      return readAgainIntoWorkingFile(output, result);
  }
  return true;
}

void discardSection(FileOutput& output) { discardOutput(output.section.stream, output.tempPath); }

int handOverOutput(FileOutput& output) {
  if (output.failed || (!output.moveTemp && output.work.file == nullptr)) return 0;
  OutputStream& done = output.moveTemp ? output.section.stream : output.work;
  const std::string& from = output.moveTemp ? output.tempPath : output.workPath;
  if (!flushOutput(done)) {
    reportPlacementFailure(output, from, done.error);
    return 0;
  }
  // Its bytes start on their way to the disk now, once for all: while the files before it
  // are converted or its group gathers, so that its sync finds little left to wait for.
  startWriteback(done.file);
  const long long size = ftello(done.file);
  FILE* file = done.file;
  done.file = nullptr;  // the placer owns it now, and removes it if it cannot take it
  return output.placer.handOver(file, from, output.outPath,
                                size > 0 ? static_cast<uint64_t>(size) : 0);
}
