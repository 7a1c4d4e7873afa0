// Line pieces of the temporary file as they are written: a piece ends after a line feed or
// after kMaxLinePiece bytes, whichever comes first, as the reader cuts them.
#include "rewriter/capsule_pieces.h"

#include <cstring>

#include "rewriter/fdc_records.h"
#include "rewriter/byte_search.h"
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


// Matches the start of the piece being written against the CAPSULE record start; most
// pieces differ at their first byte.
void matchPrefix(CapsulePieces& pieces, const char* data, size_t length) {
  const size_t want = CapsuleRecordStart.size() - pieces.prefixMatched;
  const size_t m = want < length ? want : length;
  if (data[0] == CapsuleRecordStart[pieces.prefixMatched] &&
      std::memcmp(data, CapsuleRecordStart.data() + pieces.prefixMatched, m) == 0)
    pieces.prefixMatched += m;
  else
    pieces.prefixFailed = true;
}

}  // namespace

void startCapsulePieces(CapsulePieces& pieces) { pieces = CapsulePieces(); }

void followWrittenBytes(void* context, std::string_view bytes) {
  CapsulePieces& pieces = *static_cast<CapsulePieces*>(context);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left != 0) {
    const size_t room = static_cast<size_t>(kMaxLinePiece - pieces.pieceLength);
    const size_t span = room < left ? room : left;
    if (!pieces.prefixFailed && pieces.prefixMatched < CapsuleRecordStart.size())
      matchPrefix(pieces, data, span);
    const size_t offset = lineFeedOffset(data, span);
    const size_t n = offset < span ? offset + 1 : span;
    pieces.pieceLength += n;
    pieces.written += n;
    data += n;
    left -= n;
    if (offset < span || pieces.pieceLength == kMaxLinePiece) endPiece(pieces);
  }
}

void finishCapsulePieces(CapsulePieces& pieces) {
  if (pieces.pieceLength != 0) endPiece(pieces);
}
