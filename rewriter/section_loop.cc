// The section loop: the FD number of an existing output, the scan of one section with its
// state dispatch, and the header line that starts each section. Where the sections go is
// output assembly's concern (rewriter/output_assembly.h).
#include "rewriter/section_loop.h"

#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/decimal_text.h"
#include "output/output_side.h"
#include "rewriter/line_shapes.h"
#include "rewriter/record_templates.h"
#include "rewriter/scan_handlers.h"
#include "rewriter/section_parts.h"

std::optional<std::string> readFdNumber(const std::string& path, OutputSide& placer) {
  FILE* file = placer.openWithRoom(openInputFile, path);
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

namespace {

// The section's last line outlives the reader's buffer: the header line of the next section
// is written from it. The held line gets bytes of its own, as it may be written in a later
// section or file.
SectionResult endSection(ScanContext& ctx, LineReader& in, std::string_view line,
                         SectionResult result) {
  ctx.lineBuffer.assign(line);
  in.kept = nullptr;
  ownBytes(ctx.heldLine.untracked());
  return result;
}

}  // namespace

LinesEnd scanLines(ScanContext& ctx, LineReader& in, OutputStream& out, std::string_view& line) {
  const StateHandlers* const table = ctx.handlers;
  for (;;) {
    const StateHandlers& handlers = table[static_cast<size_t>(ctx.state)];
    // After a run, the search for the next one is made anew unless the run ended at a
    // trigger byte; a line known to hold one goes straight to the line handler.
    RunOutcome run;
    if (handlers.run != nullptr) {
      run = handlers.run(ctx, in, out);
      if (run.tookLines && !run.triggerNext) continue;
    }
    if (!readLinePiece(in, line)) return in.atStop ? LinesEnd::Stop : LinesEnd::Input;
    if (ctx.state == ScanState::UpToDate) return LinesEnd::UpToDate;
    if (handlers.quietLine != nullptr && !run.triggerNext && !handlers.holdsTrigger(line))
      handlers.quietLine(ctx, line, out);
    else
      handlers.line(ctx, line, out);
    if (ctx.state == ScanState::Header) return LinesEnd::Header;
  }
}

SectionResult scanSection(ScanContext& ctx, LineReader& in, OutputStream& out) {
  emptyList(ctx.stateList);
  emptyList(ctx.transitionList);
  in.kept = &ctx.heldLine.untracked();
  SectionParts parts(ctx, in);
  std::string_view line;
  for (;;) {
    LinesEnd end = scanLines(ctx, in, out, line);
    if (end == LinesEnd::Stop) end = parts.arrive(ctx, in, out, line);
    switch (end) {
      case LinesEnd::Stop: continue;
      case LinesEnd::Input:
        writeBytes(out, TreeEnd);
        return endSection(ctx, in, line, SectionResult::EndOfInput);
      case LinesEnd::UpToDate: return endSection(ctx, in, line, SectionResult::UpToDate);
      case LinesEnd::Header:
        writeBytes(out, TreeEnd);
        return endSection(ctx, in, line, SectionResult::NextSection);
    }
  }
}

void writeHeaderLine(ScanContext& ctx, std::string_view line, OutputStream& out) {
  // The section starts before its first byte is written: whoever follows the bytes sees the
  // counts of this section, not of the one before.
  ctx.state = ScanState::Preamble;
  resetSectionCounts(ctx);
  size_t lineEnd = line.find_first_of("\r\n");
  if (lineEnd == std::string_view::npos) lineEnd = line.size();
  std::string header;
  header.reserve(line.size() + HeaderLineInsert.size() + ctx.generatorVersion.size());
  header.append(line.substr(0, lineEnd));
  header.append(HeaderLineInsert);
  header.append(ctx.generatorVersion);
  header.append(line.substr(lineEnd));
  writeBytes(out, header);
}
