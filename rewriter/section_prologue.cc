// Section prologue: everything between the header line and the body of the node tree.
#include "rewriter/section_prologue.h"

#include "rewriter/decimal_text.h"
#include "rewriter/line_shapes.h"
#include "rewriter/record_templates.h"
#include "rewriter/scan_context.h"

void handlePreambleLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  if (startsWith(line, "FC") || startsWith(line, "FD") || startsWith(line, "TC") ||
      startsWith(line, "DC")) {
    // The whole numbers are compared: a clamped value would take a changed file for the
    // one already converted.
    if (ctx.knownFdNumber && fdNumber(line) == ctx.knownFdNumber) ctx.state = ScanState::UpToDate;
    writeBytes(out, line);
  } else if (startsWith(line, NodeTreeStart)) {
    writeBytes(out, line);
    ctx.state = ScanState::LevelList;
  }
}

void handleLevelListLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  if (startsWith(line, FunctionsLevelStart)) {
    writeBytes(out, StatesLevelLine);
    ctx.state = ScanState::LevelSkip;
  } else {
    writeBytes(out, line);
  }
}

void handleLevelSkipLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  if (startsWith(line, ExitsLevelStart)) {
    writeBytes(out, TransitionsLevelLine);
    ctx.state = ScanState::ViewSkip;
  }
}

void handleViewSkipLine(ScanContext& ctx, std::string_view& line, OutputStream&) {
  if (startsWith(line, FunctionsAndExitsViewStart)) ctx.state = ScanState::FileNode;
}

void handleFileNodeLine(ScanContext& ctx, std::string_view& line, OutputStream& out) {
  if (!startsWith(line, FileNodeStart)) {
    writeBytes(out, line);
    return;
  }
  size_t headEnd = line.find(FileNodeHeadEnd);
  if (headEnd == std::string_view::npos) return;
  size_t marker = line.find(ClassifierTag, headEnd + FileNodeHeadEnd.size());
  if (marker != std::string_view::npos)
    writeCapsuleRecord(ctx, line, marker + ClassifierTag.size(), out);
  ctx.state = ScanState::Body;
}

void writeCapsuleRecord(ScanContext& ctx, std::string_view& line, size_t pathStart,
                        OutputStream& out) {
  size_t pathEnd = line.find('\'', pathStart);
  if (pathEnd == std::string_view::npos)
    pathEnd = line.size();
  else
    line = line.substr(0, pathEnd);
  // Scan from the left; a "::" found moves the scan past it, so ":::" keeps one colon.
  size_t nameStart = std::string_view::npos;
  for (size_t pos = pathStart; pos + 2 <= pathEnd;) {
    if (line[pos] == ':' && line[pos + 1] == ':') {
      nameStart = pos + 2;
      pos += 2;
    } else {
      ++pos;
    }
  }
  if (nameStart != std::string_view::npos)
    ctx.capsuleName.assign(line.substr(nameStart, std::min(pathEnd - nameStart, kMaxCapsuleName)));
  writeRecord<CapsuleRecord>(out, ctx.capsuleName.get());
  ctx.capsuleWritten = true;
}

void writeUnknownCapsuleRecord(ScanContext& ctx, OutputStream& out) {
  writeBytes(out, UnknownCapsuleRecord);
  ctx.capsuleWritten = true;
}
