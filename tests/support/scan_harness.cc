// Test support for driving the handlers line by line.
#include "tests/support/scan_harness.h"

#include <utility>

#include "output/message_output.h"
#include "recognizer/handler_table.h"
#include "rewriter/section_loop.h"
#include "rewriter/line_reader.h"
#include "rewriter/line_shapes.h"
#include "rewriter/record_templates.h"
#include "rewriter/scan_handlers.h"

// Runs the scan over text held in memory, with this one context as the state that the calls share.
// A caller resets it with startScan, then hands over single lines with feedLines or a whole
// section with scanSectionOf. What the handlers counted and listed stays in it, so that
// withStateRecords can add the deferred records and contextSummary can describe the result.
ScanContext scanContext;

// The reset has to come first, since it would wipe whatever was set before it. The handler table
// is chosen from runOptions.scan at this moment, so a later change of the options takes effect
// only with another startScan.
void startScan(MarkerDialect dialect, ScanState state, const char* capsuleName) {
  scanContext = ScanContext();
  scanContext.dialect = dialect;
  scanContext.generatorVersion = "6.5.341.0";
  scanContext.handlers = scanHandlers(runOptions.scan);
  scanContext.state = state;
  if (capsuleName != nullptr) {
    scanContext.capsuleName = capsuleName;
    scanContext.capsuleWritten = true;
  }
}

// The state is read anew for each line, so a handler that changes it decides which handler gets
// the next line.
std::string feedLines(const std::vector<std::string>& lines) {
  MemoryOutput out;
  openMemoryOutput(out);
  for (const std::string& text : lines) {
    std::string_view line = text;
    // Straight to the current state's line handler, as the plain scan hands each line.
    scanContext.handlers[static_cast<size_t>(scanContext.state)].line(scanContext, line,
                                                                      out.stream);
    // As at the end of a section: the line as its handler left it is kept, and the held
    // line gets bytes of its own before `text` goes.
    scanContext.lineBuffer.assign(line);
    ownBytes(scanContext.heldLine.untracked());
  }
  std::string text = memoryText(out);
  closeMemoryOutput(out);
  return text;
}

namespace {

// Runs `pass` from a reader over `text` into a memory stream; returns what it wrote.
template <typename Pass>
std::string passOver(const std::string& text, Pass pass) {
  FILE* source = openMemoryInput(text);
  LineReader reader;
  startReading(reader, source);
  MemoryOutput out;
  openMemoryOutput(out);
  pass(reader, out.stream);
  std::string written = memoryText(out);
  closeMemoryOutput(out);
  std::fclose(source);
  return written;
}

}  // namespace

const std::string kPrologueToBody =
    "FD 1\n@RIK\n   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n    \"Functions and exits\"=0),\n"
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@\n";
// The first two lines pass through unchanged and the first two legend entries are renamed; the
// third entry and the file node write nothing.
const std::string kPrologueToBodyOutput =
    "FD 1\n@RIK\n   (\"&States\"=0,\n    \"&Transitions\"=1),\n";
const std::string kUnknownCapsule = "NODE TYPE=CAPSULE NAME=\"Unknown Capsule\"@\n\n";

std::string scanSectionOf(const std::string& text, SectionResult& result) {
  return passOver(text, [&result](LineReader& in, OutputStream& out) {
    result = scanSection(scanContext, in, out);
  });
}

void insertStateRecords(LineReader& source, OutputStream& dest) {
  ScanContext& ctx = scanContext;
  std::string_view line;
  while (readLinePiece(source, line)) {
    writeBytes(dest, line);
    if (!startsWith(line, CapsuleRecordStart) || ctx.stateList.items.empty()) continue;
    // Each listed element takes the next running position k; it is written while the list
    // length is at least k, so only the first capsule lines of a section get records.
    const uint64_t first = ctx.inlineStateCount;
    // With three elements, the first capsule piece (first = 0) gets all three records, the second
    // (first = 3) only the first element's, as 3 + 0 <= 3, and a third (first = 6) none.
    const uint64_t count = ctx.stateList.items.size();
    for (uint64_t i = 0; i < count && first + i <= count; ++i) {
      const ListedElement& element = ctx.stateList.items[i];
      writeRecord(dest, StateRecord, {element.name(), element.branchId, element.name()});
    }
    // Advances by the full length even when the loop stopped early, which is what ends the records
    // for later capsule pieces.
    ctx.inlineStateCount = first + count;
  }
}

// Moves inlineStateCount in the shared context, so a second call without a new startScan can give
// fewer records.
std::string withStateRecords(const std::string& section) {
  return passOver(section, insertStateRecords);
}

// GoogleTest finds this overload through the argument's type. The names are indexed by the
// enumerator's value, so their order must follow ScanState; a value past the table prints the
// fallback.
void PrintTo(ScanState state, std::ostream* os) {
  static const char* const names[] = {
      "Header",     "Preamble", "LevelList",   "LevelSkip",     "ViewSkip",
      "FileNode",   "Body",     "BranchWait",  "InlineChain",   "OperationCopy",
      "EntryCopy",  "ExitCopy", "UpToDate"};
  const auto value = static_cast<size_t>(state);
  *os << (value < sizeof names / sizeof names[0] ? names[value] : "ScanState(?)");
}

std::string contextSummary() {
  const ScanContext& ctx = scanContext;
  std::string text;
  // Puts a blank only between parts, so a context with nothing to report gives an empty text.
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ' ';
    text += part;
  };
  const std::pair<const char*, uint64_t> counters[] = {
      {"transitions", ctx.transitionCount},   {"choicePoints", ctx.choicePointCount},
      {"guards", ctx.guardCount},             {"states", ctx.stateCount},
      {"entryActions", ctx.entryActionCount}, {"exitActions", ctx.exitActionCount},
      {"operations", ctx.operationCount},     {"inlineStates", ctx.inlineStateCount},
      {"stateListLength", ctx.stateList.items.size()}};
  for (const auto& counter : counters)
    if (counter.second != 0) add(std::string(counter.first) + "=" + std::to_string(counter.second));
  if (!ctx.stateList.items.empty()) {
    std::string list = "stateList=[";
    for (size_t i = 0; i < ctx.stateList.items.size(); ++i) {
      const ListedElement& e = ctx.stateList.items[i];
      if (i != 0) list += ", ";
      list += std::string(kindName(e.kind())) + " '" + std::string(e.name()) + "' " +
              std::to_string(e.branchId);
    }
    add(list + "]");
  }
  if (!ctx.transitionList.items.empty()) {
    std::string list = "transitionList=[";
    for (size_t i = 0; i < ctx.transitionList.items.size(); ++i)
      list += (i != 0 ? ",'" : "'") + std::string(ctx.transitionList.items[i].name()) + "'";
    add(list + "]");
  }
  return text;
}

CapturedMessages::CapturedMessages() : previous(messageOutput) {
  openMemoryOutput(memory);
  useMessageOutput(memory.stream.file);
}

// The earlier output is put back before the memory stream closes, so messages are never directed
// at a closed stream.
CapturedMessages::~CapturedMessages() {
  useMessageOutput(previous);
  closeMemoryOutput(memory);
}

std::string CapturedMessages::text() { return memoryText(memory); }
