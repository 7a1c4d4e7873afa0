// Line pieces of the temporary file as they are written: a piece ends after a line feed or
// after kMaxLinePiece bytes, whichever comes first, as the reader cuts them.
#include "rewriter/capsule_pieces.h"

#include <algorithm>
#include <cstring>

#include "rewriter/fdc_records.h"
#include "rewriter/line_reader.h"

namespace {

void endPiece(CapsulePieces& pieces) {
  if (!pieces.prefixFailed && pieces.prefixMatched == CapsuleRecordStart.size()) {
    if (pieces.count < kNotedCapsulePieces) pieces.ends[pieces.count] = pieces.written;
    ++pieces.count;
  }
  pieces.pieceLength = 0;
  pieces.prefixMatched = 0;
  pieces.prefixFailed = false;
}

}  // namespace

void startCapsulePieces(CapsulePieces& pieces) { pieces = CapsulePieces(); }

void followWrittenBytes(void* context, std::string_view bytes) {
  CapsulePieces& pieces = *static_cast<CapsulePieces*>(context);
  while (!bytes.empty()) {
    const size_t room = static_cast<size_t>(kMaxLinePiece - pieces.pieceLength);
    const size_t span = std::min(room, bytes.size());
    const void* lineFeed = std::memchr(bytes.data(), '\n', span);
    const size_t n =
        lineFeed != nullptr ? static_cast<const char*>(lineFeed) - bytes.data() + 1 : span;
    if (!pieces.prefixFailed && pieces.prefixMatched < CapsuleRecordStart.size()) {
      const size_t m = std::min(CapsuleRecordStart.size() - pieces.prefixMatched, n);
      // Most pieces differ at their first byte: no compare call for them.
      if (bytes[0] == CapsuleRecordStart[pieces.prefixMatched] &&
          bytes.compare(0, m, CapsuleRecordStart.substr(pieces.prefixMatched, m)) == 0)
        pieces.prefixMatched += m;
      else
        pieces.prefixFailed = true;
    }
    pieces.pieceLength += n;
    pieces.written += n;
    bytes.remove_prefix(n);
    if (lineFeed != nullptr || pieces.pieceLength == kMaxLinePiece) endPiece(pieces);
  }
}

void finishCapsulePieces(CapsulePieces& pieces) {
  if (pieces.pieceLength != 0) endPiece(pieces);
}
