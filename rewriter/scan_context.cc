// List operations and section resets of the scan context.
#include "rewriter/scan_context.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "rewriter/line_pieces.h"
#include "vectors/byte_copy.h"
#include "vectors/compiler.h"

namespace {

// A list emptied after a large section gives its index back; a small one keeps it, and so does
// an index handed over for a section read a second time, which holds no name yet.
constexpr size_t kKeptIndexSlots = 1024;
// Name blocks start small, so that a list of a few elements costs little, and grow to this.
constexpr size_t kFirstNameBlock = 1024;
constexpr size_t kLargestNameBlock = size_t{1} << 20;

static_assert(kMaxLinePiece <= 0xffff, "a name, part of one line piece, fits 16 bits");
constexpr uint32_t kTagless = (uint32_t{1} << 19) - 1;  // the length and kind of `packed`

// A hash of the name eight bytes a step, its last bytes read as one overlapping word, mixed
// at the end so that both its low bits (the place in the index) and its top bits (the
// elements' tags) spread: names are short, and the library's hash spent more on them than the
// rest of the look-up. Every byte and the length go in, so only names that differ may share a
// hash.
TARVEXCOV_ALWAYS_INLINE uint32_t nameHash(const char* p, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15u ^ n;
  uint64_t last = 0;
  if (n >= 8) {
    for (; n > 8; p += 8, n -= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      h = (h ^ word) * 0xff51afd7ed558ccdu;
      h ^= h >> 32;
    }
    std::memcpy(&last, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    last = head | uint64_t{tail} << 32;
  } else if (n != 0) {
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    last = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
  }
  h = (h ^ last) * 0xc4ceb9fe1a85ec53u;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdu;
  h ^= h >> 29;
  return static_cast<uint32_t>(h >> 32);
}
TARVEXCOV_ALWAYS_INLINE uint32_t nameHash(std::string_view name) {
  return nameHash(name.data(), name.size());
}

// A new block of names, the last one being too short for a name of `size` bytes.
TARVEXCOV_NEVER_INLINE void addNameBlock(NameArena& names, size_t size) {
  if (names.nextBlock == 0) names.nextBlock = kFirstNameBlock;
  const size_t blockSize = std::max(names.nextBlock, size);
  // Owned before the list of blocks grows, which may run out of memory too.
  std::unique_ptr<char[]> block(new char[blockSize]);
  names.blocks.push_back(std::move(block));
  names.free = names.blocks.back().get();
  names.left = blockSize;
  names.nextBlock = std::min(names.nextBlock * 2, kLargestNameBlock);
}

// The name's bytes kept in the list's arena.
TARVEXCOV_ALWAYS_INLINE const char* storeName(ElementList& list, std::string_view name) {
  NameArena& names = list.names;
  if (name.empty()) return nullptr;
  if (name.size() > names.left) addNameBlock(names, name.size());
  char* const at = names.free;
  copyBytes(at, name.data(), name.size());
  names.free += name.size();
  names.left -= name.size();
  return at;
}

// Every name but those of the first block let go; the first block is used again.
void emptyNames(NameArena& names) {
  if (names.blocks.empty()) return;
  names.blocks.resize(1);
  names.free = names.blocks.front().get();
  names.left = kFirstNameBlock;
  names.nextBlock = 2 * kFirstNameBlock;
}

// A new chunk of elements, the last one being full.
TARVEXCOV_NEVER_INLINE void addChunk(ListedElements& items) {
  // Owned before the list of chunks grows, which may run out of memory too.
  std::unique_ptr<ListedElement[]> chunk(new ListedElement[ListedElements::kChunkSize]);
  items.chunks.push_back(std::move(chunk));
}

// Appends an element at the tail, its name kept in the arena, `hash` as its tag.
TARVEXCOV_ALWAYS_INLINE void pushElement(ElementList& list, ElementKind kind,
                                         std::string_view name, int32_t branchId,
                                         uint32_t hash) {
  ListedElements& items = list.items;
  if (items.count == items.chunks.size() << ListedElements::kChunkBits) addChunk(items);
  ListedElement& item = items[items.count];
  item.nameBytes = storeName(list, name);
  item.packed = static_cast<uint32_t>(name.size()) | (static_cast<uint32_t>(kind) << 16) |
                (hash >> 19 << 19);
  item.branchId = branchId;
  ++items.count;
}

// Whether an element's name is `name`, its length read from `packed` first.
TARVEXCOV_ALWAYS_INLINE bool named(const ListedElement& element, std::string_view name) {
  return (element.packed & 0xffff) == name.size() &&
         (name.empty() || sameBytes(element.nameBytes, name.data(), name.size()));
}

// The first element of a name, found by walking the list from the front a chunk at a time.
// Generated names of one length mostly differ in their last bytes: a name of eight bytes or
// more is told apart by its last word before the rest is compared.
const ListedElement* walkFor(const ElementList& list, std::string_view name) {
  const ListedElements& items = list.items;
  const size_t length = name.size();
  uint64_t lastWord = 0;
  if (length >= 8) std::memcpy(&lastWord, name.data() + length - 8, 8);
  for (size_t k = 0, from = 0; from < items.size(); ++k, from += ListedElements::kChunkSize) {
    const ListedElement* const chunk = items.chunk(k);
    const size_t n = std::min(ListedElements::kChunkSize, items.size() - from);
    for (size_t i = 0; i < n; ++i) {
      if ((chunk[i].packed & 0xffff) != length) continue;
      if (length >= 8) {
        uint64_t word;
        std::memcpy(&word, chunk[i].nameBytes + length - 8, 8);
        if (word != lastWord) continue;
      }
      if (named(chunk[i], name)) return &chunk[i];
    }
  }
  return nullptr;
}

// The bits of a slot that hold the element's position plus one; those above hold the top of
// the name's hash until positions outgrow them.
TARVEXCOV_ALWAYS_INLINE uint32_t positionBits(const ElementList& list) {
  return list.wideSlots ? ~uint32_t{0} : (uint32_t{1} << list.slotPositionBits) - 1;
}

// Positions outgrew the bits beside the hash: the slots keep positions only from now on.
TARVEXCOV_NEVER_INLINE void widenSlots(ElementList& list) {
  const uint32_t positions = positionBits(list);
  for (uint32_t& slot : list.index) slot &= positions;
  list.wideSlots = true;
}

// The slot for the element at `positionPlusOne - 1`.
TARVEXCOV_ALWAYS_INLINE uint32_t makeSlot(ElementList& list, size_t positionPlusOne,
                                          uint32_t hash) {
  if (!list.wideSlots && positionPlusOne >> list.slotPositionBits != 0) widenSlots(list);
  const uint32_t positions = positionBits(list);
  return (hash & ~positions) | static_cast<uint32_t>(positionPlusOne);
}

// The slot that holds `name`, or the free slot where it would go. A slot whose hash bits
// differ, or an element whose tag differs, is passed over without its name.
TARVEXCOV_ALWAYS_INLINE uint32_t& slotFor(ElementList& list, std::string_view name,
                                          uint32_t hash) {
  const size_t mask = list.index.size() - 1;
  const uint32_t positions = positionBits(list);
  uint32_t* const slots = list.index.data();
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots[i];
    if (slot == 0 || (((slot ^ hash) & ~positions) == 0 && [&] {
          const ListedElement& element = list.items[(slot & positions) - 1];
          return element.hashTag() == hash >> 19 && named(element, name);
        }()))
      return slots[i];
  }
}

// A doubled table: each name is placed anew from its hash; the names of the slots all
// differ, so each goes to the first free slot from its place. The new table is made before
// the old one is let go, so that memory running out leaves the index as it was.
TARVEXCOV_NEVER_INLINE void growIndex(ElementList& list) {
  std::vector<uint32_t> grown(list.index.empty() ? 16 : list.index.size() * 2, 0);
  const size_t mask = grown.size() - 1;
  const uint32_t positions = positionBits(list);
  for (const uint32_t slot : list.index) {
    if (slot == 0) continue;
    const ListedElement& element = list.items[(slot & positions) - 1];
    size_t i = nameHash(element.nameBytes, element.packed & 0xffff) & mask;
    while (grown[i] != 0) i = (i + 1) & mask;
    grown[i] = slot;
  }
  list.index.swap(grown);
}
TARVEXCOV_ALWAYS_INLINE void roomForOneMoreName(ElementList& list) {
  if ((list.indexedNames + 1) * 2 > list.index.size()) growIndex(list);
}

// Indexes the element at `position`: its name gets a slot unless an earlier element has it.
void indexElement(ElementList& list, size_t position) {
  roomForOneMoreName(list);
  ListedElement& element = list.items[position];
  const std::string_view name = element.name();
  const uint32_t hash = nameHash(name);
  element.packed = (element.packed & kTagless) | (hash >> 19 << 19);
  uint32_t& slot = slotFor(list, name, hash);
  if (slot != 0) return;  // an earlier element has the name: it stays first
  slot = makeSlot(list, position + 1, hash);
  ++list.indexedNames;
}

// Indexes the elements the index does not cover yet, and keeps it up to date from now on.
TARVEXCOV_NEVER_INLINE void indexTheRest(ElementList& list) {
  list.indexKept = true;
  for (; list.indexedItems < list.items.size(); ++list.indexedItems)
    indexElement(list, list.indexedItems);
}
TARVEXCOV_ALWAYS_INLINE void keepIndex(ElementList& list) {
  if (!list.indexKept || list.indexedItems != list.items.size()) indexTheRest(list);
}

}  // namespace

std::string_view kindName(ElementKind kind) {
  switch (kind) {
    case ElementKind::State: return "state";
    case ElementKind::Enter: return "enter";
    case ElementKind::Exit: return "exit";
    case ElementKind::Operation: return "operation";
    case ElementKind::None: break;
  }
  return std::string_view();
}

ModelElement::ModelElement(std::string_view k, std::string n, int32_t id)
    : name(std::move(n)), branchId(id) {
  for (ElementKind each : {ElementKind::State, ElementKind::Enter, ElementKind::Exit,
                           ElementKind::Operation})
    if (kindName(each) == k) kind = each;
}

void appendElement(ElementList& list, ElementKind kind, std::string_view name,
                   int32_t branchId) {
  // Hashed only once indexed: most lists appended to this way are never looked up.
  pushElement(list, kind, name, branchId, 0);
  if (list.indexKept) keepIndex(list);
}

void appendElement(ElementList& list, const ModelElement& element) {
  appendElement(list, element.kind, element.name, element.branchId);
}

bool appendUnlessOtherKind(ElementList& list, const ModelElement& element) {
  keepIndex(list);
  roomForOneMoreName(list);
  const uint32_t hash = nameHash(element.name);
  uint32_t& slot = slotFor(list, element.name, hash);
  if (slot != 0 && list.items[(slot & positionBits(list)) - 1].kind() != element.kind)
    return false;
  pushElement(list, element.kind, element.name, element.branchId, hash);
  if (slot == 0) {
    slot = makeSlot(list, list.items.size(), hash);
    ++list.indexedNames;
  }
  ++list.indexedItems;
  return true;
}

const ListedElement* findElement(ElementList& list, std::string_view name) {
  if (!list.indexKept && list.walkedLookups < kWalkedLookups) {
    ++list.walkedLookups;
    return walkFor(list, name);
  }
  keepIndex(list);
  if (list.index.empty()) return nullptr;
  const uint32_t slot = slotFor(list, name, nameHash(name));
  return slot == 0 ? nullptr : &list.items[(slot & positionBits(list)) - 1];
}

void emptyList(ElementList& list) {
  if (list.index.size() > kKeptIndexSlots && list.indexedNames != 0)
    std::vector<uint32_t>().swap(list.index);
  else if (list.indexedNames != 0)
    std::fill(list.index.begin(), list.index.end(), 0);
  list.indexedNames = 0;
  list.indexedItems = 0;
  list.indexKept = false;
  list.wideSlots = false;
  list.walkedLookups = 0;
  std::vector<std::unique_ptr<ListedElement[]>>().swap(list.items.chunks);
  list.items.count = 0;
  emptyNames(list.names);
}

void handIndexOver(ElementList& from, ElementList& to) {
  if (!to.items.empty() || !to.index.empty()) return;
  to.index.swap(from.index);
  std::fill(to.index.begin(), to.index.end(), 0);
  from.indexedNames = 0;
  from.indexedItems = 0;
  from.indexKept = false;
  from.wideSlots = false;
  from.walkedLookups = 0;
}

void resetSectionCounts(ScanContext& ctx) {
  ctx.capsuleWritten = false;
  ctx.transitionCount = 0;
  ctx.choicePointCount = 0;
  ctx.stateCount = 0;
  ctx.guardCount = 0;
  ctx.operationCount = 0;
  ctx.entryActionCount = 0;
  ctx.exitActionCount = 0;
  ctx.inlineStateCount = 0;
}

bool sectionFoundElements(const ScanContext& ctx) {
  return ctx.operationCount != 0 || ctx.stateCount != 0 || ctx.entryActionCount != 0 ||
         ctx.exitActionCount != 0 || ctx.transitionCount != 0 || ctx.guardCount != 0 ||
         ctx.choicePointCount != 0;
}
