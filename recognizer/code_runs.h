// The walk that the copying states' run handlers share: the lines that the reader holds
// next, taken in one pass for as long as the scan stays in the state, the code lines
// between the lines with a key byte a stretch at a time, and each line with a key handed
// straight to the state's line handler, without a trip through the section loop.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/line_pieces.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"
#include "rewriter/scan_handlers.h"
#include "vectors/byte_searches.h"

// Takes the whole lines that `in` holds next within kMaxLinePiece bytes, each a piece as
// readLinePiece would give it: the lines without a key byte of `Keys` are code, written
// when `writesCode(ctx)` says so (those next to each other in one write); a line with one
// goes to `handleLine`, as the section loop would hand it. The run ends after a line that
// leaves the state, or before a line with a key that is not whole within those bytes.
template <typename Keys, typename WritesCode, typename HandleLine>
RunOutcome takeCodeRun(ScanContext& ctx, LineReader& in, OutputStream& out,
                       WritesCode writesCode, HandleLine handleLine) {
  const ScanState state = ctx.state;
  const char* const start = in.buffer.get() + in.pos;
  const size_t left = in.end - in.pos;
  const size_t window = left < kMaxLinePiece ? left : kMaxLinePiece;
  size_t from = 0;  // the bytes before it are taken
  bool keyNext = false;
  for (;;) {
    const KeyAndLine found = Keys::keyAndLine(start + from, window - from);
    const size_t key = from + found.key;
    const size_t lineStart = found.feedBefore == found.key ? from : from + found.feedBefore + 1;
    const size_t lineEnd = from + found.feedAfter;
    if (lineStart != from && writesCode(ctx))
      writeBytes(out, std::string_view(start + from, lineStart - from));
    from = lineStart;
    if (key == window) break;
    if (lineEnd == window) {
      keyNext = true;
      break;
    }
    std::string_view line(start + lineStart, lineEnd + 1 - lineStart);
    from = lineEnd + 1;
    handleLine(ctx, line, out);
    if (ctx.state != state) break;
  }
  in.pos += from;
  return RunOutcome{from != 0, keyNext};
}
