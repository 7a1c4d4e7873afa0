// The state of one scan: run settings, the line scanner, per-section counters, the lists of
// recognised model elements, and (as its base) the fields that carry from file to file. Each
// conversion owns one and hands it to every handler it calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewriter/carried_state.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_states.h"

class MessageQueue;
class PartWorkers;
struct StateHandlers;



// How one section of an input file ended.
enum class SectionResult {
  EndOfInput = 0,
  NextSection = 1,
  UpToDate = 2,
};

// What a recognised element is; transitions, choice points and guards have no kind.
enum class ElementKind : uint8_t { None, State, Enter, Exit, Operation };

// The kind as the markers spell it: "state", "enter", "exit", "operation"; empty for none.
std::string_view kindName(ElementKind kind);

// One recognised model element. Branch ids keep the full signed 32-bit value. Small, as a
// section may list millions of elements.
struct ModelElement {
  ModelElement() = default;
  ModelElement(ElementKind k, std::string n, int32_t id)
      : name(std::move(n)), branchId(id), kind(k) {}
  // The kind given by its name, as kindName spells it.
  ModelElement(std::string_view k, std::string n, int32_t id);
  std::string name;
  int32_t branchId = 0;
  ElementKind kind = ElementKind::None;
};

// What the scan of a section part notes for the part's commit (rewriter/section_parts.h):
// the console lines it would have printed, to be printed then; the chain names it did not
// find in its own list, which the section's list must not hold either for the part to be
// kept; the states its list passed over, each after as many elements of the list and bytes
// of the part's output, which the section's list is asked to take again in their place; and
// where in the part's output the STATE record of each state its list took lies, written
// inline.
struct PassedOverState {
  size_t listedBefore;
  uint64_t writtenBefore;
  ModelElement element;
};
struct StateRecordBytes {
  uint64_t from, to;
};
struct PartNotes {
  std::vector<std::string> notices;
  std::vector<std::string> chainNames;
  std::vector<PassedOverState> statesPassedOver;
  std::vector<StateRecordBytes> stateRecords;
};

// An element as a list holds it: 16 bytes, its name in the list's arena. A name is part of
// one line piece, so its length fits 16 bits.
struct ListedElement {
  const char* nameBytes;
  uint32_t packed;  // the name's length, the kind above it, the name's hash tag on top
  int32_t branchId;
  std::string_view name() const { return std::string_view(nameBytes, packed & 0xffff); }
  ElementKind kind() const { return static_cast<ElementKind>((packed >> 16) & 7); }
  // The top bits of the name's hash, once the element is indexed: they settle most misses of
  // the index without the name.
  uint32_t hashTag() const { return packed >> 19; }
};

// The elements of a list in chunks of a fixed size that never move, so that an element found
// stays where it is while the list grows, and the place of the i-th is a shift and a mask
// away. Read as the standard containers are; only the list functions below append to it.
struct ListedElements {
  static constexpr unsigned kChunkBits = 10;  // 16 KiB chunks
  static constexpr size_t kChunkSize = size_t{1} << kChunkBits;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  ListedElement& operator[](size_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
  const ListedElement& operator[](size_t i) const {
    return chunks[i >> kChunkBits][i & (kChunkSize - 1)];
  }
  const ListedElement& front() const { return (*this)[0]; }
  const ListedElement& back() const { return (*this)[count - 1]; }

  struct const_iterator {
    const ListedElements* elements;
    size_t at;
    const ListedElement& operator*() const { return (*elements)[at]; }
    const ListedElement* operator->() const { return &(*elements)[at]; }
    const_iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return at == other.at; }
    bool operator!=(const const_iterator& other) const { return at != other.at; }
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count}; }

  // The k-th chunk, whose elements are the list's from k * kChunkSize on.
  const ListedElement* chunk(size_t k) const { return chunks[k].get(); }

  std::vector<std::unique_ptr<ListedElement[]>> chunks;
  size_t count = 0;
};

// The names of a list's elements, one after the other in blocks that never move.
struct NameArena {
  std::vector<std::unique_ptr<char[]>> blocks;
  char* free = nullptr;  // the rest of the last block
  size_t left = 0;
  size_t nextBlock = 0;  // the size of the next block
};

// A list of elements in the order they were appended, with an index that finds the
// first element of a name without walking the list. The index is one flat table of element
// positions (plus one; 0 marks a free slot), probed in order from the name's hash, kept at
// most half full, so a look-up touches one or two neighbouring slots however long the list
// grows. While positions fit `slotPositionBits` bits, the bits above them hold the top of the
// name's hash, which settle most slots without the element; past that, the element's own
// hash tag does. It is made at the first look-up past
// kWalkedLookups, or at the first appendUnlessOtherKind, and kept from then on: a list looked
// up a few times only (the transitions, in which only chain names are looked for) is walked
// those times instead, and a list never looked up is never indexed.
inline constexpr unsigned kWalkedLookups = 8;
struct ElementList {
  ListedElements items;
  NameArena names;
  std::vector<uint32_t> index;  // empty, or a power of two of slots
  unsigned slotPositionBits = 24;
  bool wideSlots = false;       // the slots hold positions only
  size_t indexedNames = 0;      // the names in the index
  size_t indexedItems = 0;      // the elements at the front that the index covers
  bool indexKept = false;       // whether each element is indexed as it comes
  unsigned walkedLookups = 0;
};

// The section counters are 64 bits wide so that they never wrap. The carried fields are the
// base, so that one file's can be handed to the next without the rest.
struct ScanContext : CarriedState {
  // Run settings.
  MarkerDialect dialect = MarkerDialect::LegacyChains;
  std::string generatorVersion;
  // The handlers of the scan states, indexed by the state (recognizer/handler_table.h).
  const StateHandlers* handlers = nullptr;
  // The run's queue, for the console lines the scan itself prints; set by the rewrite of each
  // file. Without one (a test that feeds lines) they are printed at once.
  MessageQueue* messages = nullptr;
  // The section is being read a second time: the console lines it prints were printed the
  // first time.
  bool readingAgain = false;
  // The workers that may recognise parts of a long section beside this scan (the in-turn
  // scan of a run with several jobs), or null.
  PartWorkers* partWorkers = nullptr;
  // Set while a part is recognised on a worker: the scan's console lines and chain look-ups
  // are noted there instead.
  PartNotes* partNotes = nullptr;

  // Per file: the FD number of the existing output file by its whole value (the digits
  // without leading zeros, "-" before a negative one), absent when it has none.
  std::optional<std::string> knownFdNumber;

  // Line scanner.
  ScanState state = ScanState::Header;
  std::string lineBuffer;  // the last line of a section, kept for the next section's header

  // Per section.
  bool capsuleWritten = false;
  uint64_t transitionCount = 0;
  uint64_t choicePointCount = 0;
  uint64_t stateCount = 0;
  uint64_t guardCount = 0;
  uint64_t operationCount = 0;
  uint64_t entryActionCount = 0;
  uint64_t exitActionCount = 0;
  uint64_t inlineStateCount = 0;
  ElementList stateList;
  ElementList transitionList;
};

// The pending transition kinds held in pendingKind.
enum PendingKind : int32_t { PendingTransition = 0, PendingChoicePoint = 1, PendingGuard = 2 };

// Appends an element at the tail of a list.
void appendElement(ElementList& list, const ModelElement& element);
// The same for an element given by its kind, name and branch id, with no ModelElement (and no
// copy of the name) made for it.
void appendElement(ElementList& list, ElementKind kind, std::string_view name, int32_t branchId);

// Appends a copy of `element` unless the first element of its name is of another kind;
// true when it did. One look-up of the name, where findElement and appendElement take two.
bool appendUnlessOtherKind(ElementList& list, const ModelElement& element);

// The first element whose name equals `name` byte for byte, or nullptr.
const ListedElement* findElement(ElementList& list, std::string_view name);

// Drops every element of a list, freeing them.
void emptyList(ElementList& list);

// Gives `to`, an empty list, the memory of the index of `from`, emptied: a list that is to
// take the same names again (a section read a second time) then grows no index. `from` keeps
// its elements, walked or indexed afresh if it is looked up again.
void handIndexOver(ElementList& from, ElementList& to);

// Sets the per-section counters and flags back to zero at the start of a section.
void resetSectionCounts(ScanContext& ctx);

// True when any of the seven counters of the summary is not zero.
bool sectionFoundElements(const ScanContext& ctx);
