// The second reading of a section: the scan state put back as it was at the section's start,
// the input read again from there, and what the scan found compared with the first time.
#include "rewriter/second_reading.h"

#include <cerrno>

#include "rewriter/section_loop.h"

namespace {

// What a scan of a section found, as far as it tells two readings apart.
struct SectionFound {
  explicit SectionFound(const ScanContext& ctx, SectionResult result)
      : result(result),
        state(ctx.state),
        capsuleWritten(ctx.capsuleWritten),
        counts{ctx.transitionCount, ctx.choicePointCount, ctx.stateCount, ctx.guardCount,
               ctx.operationCount,  ctx.entryActionCount, ctx.exitActionCount,
               ctx.inlineStateCount, ctx.transitionList.items.size()},
        lastLine(ctx.lineBuffer) {}
  bool operator==(const SectionFound& other) const {
    for (size_t i = 0; i < kCounts; ++i)
      if (counts[i] != other.counts[i]) return false;
    return result == other.result && state == other.state &&
           capsuleWritten == other.capsuleWritten && lastLine == other.lastLine;
  }
  static constexpr size_t kCounts = 9;
  SectionResult result;
  ScanState state;
  bool capsuleWritten;
  uint64_t counts[kCounts];
  std::string lastLine;
};

// The scan prints nothing while it reads a section again, however it ends.
struct ReadingAgain {
  explicit ReadingAgain(ScanContext& ctx) : ctx(ctx) { ctx.readingAgain = true; }
  ~ReadingAgain() { ctx.readingAgain = false; }
  ScanContext& ctx;
};

}  // namespace

bool mayReadAgain(InputReading& reading, ScanContext& ctx, LineReader& reader, FILE* file) {
  reading.scan = &ctx;
  reading.reader = &reader;
  return versionOfOpenFile(file, reading.version);
}

void noteSectionStart(InputReading& reading, bool writesHeader) {
  const ScanContext& ctx = *reading.scan;
  reading.startOffset = readOffset(*reading.reader);
  reading.writesHeader = writesHeader;
  reading.lineBuffer = ctx.lineBuffer;
  copyCarried(reading.carried, ctx);
}

bool scanSectionAgain(void* context, SectionResult firstResult, OutputStream& out) {
  InputReading& reading = *static_cast<InputReading*>(context);
  ScanContext& ctx = *reading.scan;
  LineReader& reader = *reading.reader;
  const SectionFound first(ctx, firstResult);
  copyCarried(ctx, reading.carried);
  ctx.state = ScanState::Header;
  ctx.lineBuffer = reading.lineBuffer;
  resetSectionCounts(ctx);
  if (!readAgainFrom(reader, reading.startOffset)) {
    reading.error = errno;
    return false;
  }
  SectionResult result;
  {
    ReadingAgain quiet(ctx);
    if (reading.writesHeader) writeHeaderLine(ctx, ctx.lineBuffer, out);
    result = scanSection(ctx, reader, out);
  }
  if (reader.failed) {
    reading.error = errno;
    return false;
  }
  FileVersion now;
  if (!versionOfOpenFile(reader.file, now) || !(now == reading.version) ||
      !(SectionFound(ctx, result) == first)) {
    reading.error = kErrorChangedWhileRead;
    return false;
  }
  return true;
}
