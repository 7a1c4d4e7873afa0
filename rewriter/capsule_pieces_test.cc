// The capsule watch against the reader: over random sections (short lines, CAPSULE record
// starts, lines of 9998 to 10001 bytes around the piece limit, no final line feed), written in
// writes of every size, the watch notes the ends of exactly the pieces that the reader cuts
// and that start a CAPSULE record, under each width of step.
#include "rewriter/capsule_pieces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rewriter/fdc_records.h"
#include "rewriter/line_reader.h"
#include "tests/support/memory_stream.h"
#include "tests/support/vector_widths.h"

namespace {

// What the watch should note: the pieces the reader cuts from `bytes`.
struct Noted {
  uint64_t written = 0;
  uint64_t count = 0;
  std::vector<uint64_t> ends;  // the first kNotedCapsulePieces of them
};

Noted byTheReader(const std::string& bytes) {
  Noted noted;
  FILE* file = openMemoryInput(bytes);
  LineReader reader;
  startReading(reader, file);
  std::string_view piece;
  while (readLinePiece(reader, piece)) {
    noted.written += piece.size();
    if (piece.substr(0, CapsuleRecordStart.size()) == CapsuleRecordStart) {
      if (noted.ends.size() < kNotedCapsulePieces) noted.ends.push_back(noted.written);
      ++noted.count;
    }
  }
  std::fclose(file);
  return noted;
}

Noted byTheWatch(const std::string& bytes, const std::vector<size_t>& writes) {
  CapsulePieces pieces;
  startCapsulePieces(pieces);
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t n = std::min(writes[i % writes.size()], bytes.size() - at);
    followWrittenBytes(&pieces, std::string_view(bytes).substr(at, n));
    at += n;
  }
  finishCapsulePieces(pieces);
  Noted noted;
  noted.written = pieces.written;
  noted.count = pieces.count;
  for (uint64_t i = 0; i < pieces.count && i < kNotedCapsulePieces; ++i)
    noted.ends.push_back(pieces.ends[i]);
  return noted;
}

void expectSame(const std::string& bytes, const std::vector<size_t>& writes,
                const std::string& label) {
  const Noted want = byTheReader(bytes);
  const Noted got = byTheWatch(bytes, writes);
  EXPECT_EQ(got.written, want.written) << label;
  EXPECT_EQ(got.count, want.count) << label;
  EXPECT_EQ(got.ends, want.ends) << label;
}

// A line of `length` bytes, its line feed included when `lineFeed`, starting with the
// CAPSULE record start when `capsule`.
std::string lineOf(size_t length, bool capsule, bool lineFeed, std::mt19937& random) {
  std::string line;
  if (capsule) line = std::string(CapsuleRecordStart).substr(0, length);
  while (line.size() + (lineFeed ? 1 : 0) < length) line += "abN \"@"[random() % 6];
  if (lineFeed && length != 0) line += '\n';
  return line;
}

std::string randomSection(std::mt19937& random) {
  std::string bytes;
  const size_t lines = 1 + random() % 40;
  for (size_t i = 0; i < lines; ++i) {
    const bool capsule = random() % 3 == 0;
    const bool lastWithoutLineFeed = i + 1 == lines && random() % 2 == 0;
    const size_t length = random() % 4 == 0 ? 9998 + random() % 4  // around the piece limit
                                            : 1 + random() % 90;
    bytes += lineOf(length, capsule, !lastWithoutLineFeed, random);
  }
  return bytes;
}

TEST(CapsulePieces, NotesWhatTheReaderCutsFromRandomSections) {
  std::mt19937 random(99991224);
  std::vector<std::string> sections;
  for (int i = 0; i < 60; ++i) sections.push_back(randomSection(random));
  forEachVectorWidth([&] {
    for (size_t s = 0; s < sections.size(); ++s) {
      const std::string& bytes = sections[s];
      for (const std::vector<size_t>& writes :
           {std::vector<size_t>{bytes.size()}, std::vector<size_t>{1, 7, 4096},
            std::vector<size_t>{9999}, std::vector<size_t>{10000, 3, 65, 64}}) {
        expectSame(bytes, writes,
                   "section " + std::to_string(s) + ", first write " + std::to_string(writes[0]));
      }
    }
  });
}

// A CAPSULE line whose piece is exactly the limit: 9999 bytes with the line feed as a piece
// of its own, or one byte less with it; and lines of one byte more, where the line feed is
// the last of a second piece.
TEST(CapsulePieces, CapsuleLinesAtThePieceLimit) {
  std::mt19937 random(7);
  forEachVectorWidth([&] {
    for (size_t length : {size_t{9998}, size_t{9999}, size_t{10000}, size_t{10001},
                          size_t{19998}, size_t{19999}}) {
      const std::string capsule = lineOf(length, true, true, random);
      for (const std::string& bytes : {capsule, capsule + capsule, "x\n" + capsule + "NODE\n",
                                       capsule + capsule.substr(0, 30)}) {
        for (size_t first : {bytes.size(), size_t{1}, size_t{9999}, size_t{10000}})
          expectSame(bytes, {first, 4096},
                     "line of " + std::to_string(length) + ", first write " +
                         std::to_string(first));
      }
    }
  });
}

// A line that the piece limit cuts where the rest begins a CAPSULE record: the rest is a
// piece of its own, and the watch must measure the long line even in the block where it ends,
// which follows blocks without line feeds. The lines before shift the cut within its block.
TEST(CapsulePieces, CapsuleRecordBehindACut) {
  std::mt19937 random(11);
  // Lines after it, so that the block where it ends is not among the last bytes.
  std::string after;
  while (after.size() < 300) after += "x\n";
  forEachVectorWidth([&] {
    for (size_t before : {0, 1, 2, 17, 40, 63, 64, 65, 100, 127}) {
      const std::string bytes = lineOf(before, false, true, random) +
                                std::string(kMaxLinePiece, 'a') +
                                std::string(CapsuleRecordStart) + "C\"@\n" + after;
      for (size_t first : {bytes.size(), size_t{4096}})
        expectSame(bytes, {first, 4096},
                   "cut after " + std::to_string(before) + " bytes, first write " +
                       std::to_string(first));
    }
  });
}

}  // namespace
