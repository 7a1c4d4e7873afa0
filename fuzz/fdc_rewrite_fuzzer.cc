// Fuzz target: each input is one FDC file, rewritten in memory by the tool's own section loop,
// with the scan context carried from one input to the next as it is from file to file in a run.
//
// The first byte of an input is not part of the file: its low seven bits modulo 3 choose the
// marker syntax (0 legacy chains, 1 commented chains, 2 element markers), and its top bit
// stands for an earlier output file whose FD number is 3, so that the up-to-date path is
// reached.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "driver/message_output.h"
#include "rewriter/fdc_records.h"
#include "rewriter/file_rewriter.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"

namespace {

FILE* nullSink = nullptr;

// A memory file that a section is scanned into and read back from.
struct MemoryFile {
  char* bytes = nullptr;
  size_t size = 0;
  OutputStream stream;
};

void openMemory(MemoryFile& m) { m.stream.file = open_memstream(&m.bytes, &m.size); }

std::string_view closeMemory(MemoryFile& m) {
  std::fflush(m.stream.file);
  return std::string_view(m.bytes, m.size);
}

void freeMemory(MemoryFile& m) {
  std::fclose(m.stream.file);
  std::free(m.bytes);
}

// Places a scanned section as the file rewriter does: sections whose STATE records were all
// written inline are taken as they are, the others are read back with the records inserted.
void placeSection(std::string_view section) {
  const ScanContext& ctx = scanContext;
  if (!sectionFoundElements(ctx)) return;
  if (ctx.stateListLength < ctx.inlineStateCount) return;  // taken whole: nothing to add
  FILE* back = fmemopen(const_cast<char*>(section.data()), section.size(), "rb");
  if (back == nullptr) std::abort();
  MemoryFile placed;
  openMemory(placed);
  LineReader source;
  startReading(source, back);
  insertStateRecords(source, placed.stream);
  // Every line of the section reaches the output; records are only ever added.
  if (source.failed || closeMemory(placed).size() < section.size()) std::abort();
  freeMemory(placed);
  std::fclose(back);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  nullSink = std::fopen("/dev/null", "wb");
  messageOutput = nullSink;
  scanContext.generatorVersion = "6.5.341.0";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ScanContext& ctx = scanContext;
  ctx.dialect = static_cast<MarkerDialect>((data[0] & 0x7f) % 3);
  ctx.knownFdNumber.reset();
  if (data[0] & 0x80) ctx.knownFdNumber = "3";
  ctx.state = ScanState::Header;

  FILE* input = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (input == nullptr) std::abort();
  LineReader reader;
  startReading(reader, input);
  resetSectionCounts(ctx);

  SectionResult result = SectionResult::EndOfInput;
  bool haveSection = false;
  for (;;) {
    MemoryFile section;
    openMemory(section);
    if (haveSection && result == SectionResult::NextSection)
      writeHeaderLine(ctx.lineBuffer, section.stream);
    result = scanSection(reader, section.stream);
    haveSection = true;
    const std::string_view bytes = closeMemory(section);
    // A section that was not cut short as up to date always closes its node tree.
    if (result != SectionResult::UpToDate &&
        (bytes.size() < TreeEnd.size() || bytes.substr(bytes.size() - TreeEnd.size()) != TreeEnd))
      std::abort();
    if (section.stream.failed || reader.failed) std::abort();
    placeSection(bytes);
    freeMemory(section);
    if (result != SectionResult::NextSection) break;
  }
  std::fclose(input);
  return 0;
}
