// List operations and section resets of the scan context.
#include "rewriter/scan_context.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "rewriter/line_pieces.h"

namespace {

// A list emptied after a large section gives its index back; a small one keeps it.
constexpr size_t kKeptIndexSlots = 1024;
// Name blocks start small, so that a list of a few elements costs little, and grow to this.
constexpr size_t kFirstNameBlock = 1024;
constexpr size_t kLargestNameBlock = size_t{1} << 20;

static_assert(kMaxLinePiece <= 0xffff, "a name, part of one line piece, fits 16 bits");
constexpr uint32_t kTagless = (uint32_t{1} << 19) - 1;  // the length and kind of `packed`

// A hash of the name eight bytes a step, mixed at the end so that both its low bits (the
// place in the index) and its top bits (the elements' tags) spread: names are short, and the
// library's hash spent more on them than the rest of the look-up.
uint32_t nameHash(std::string_view name) {
  const char* p = name.data();
  size_t n = name.size();
  uint64_t h = 0x9e3779b97f4a7c15u ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53u;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdu;
  h ^= h >> 29;
  return static_cast<uint32_t>(h >> 32);
}

// The name's bytes kept in the list's arena.
const char* storeName(ElementList& list, std::string_view name) {
  NameArena& names = list.names;
  if (name.empty()) return nullptr;
  if (name.size() > names.left) {
    if (names.nextBlock == 0) names.nextBlock = kFirstNameBlock;
    const size_t size = std::max(names.nextBlock, name.size());
    // Owned before the list of blocks grows, which may run out of memory too.
    std::unique_ptr<char[]> block(new char[size]);
    names.blocks.push_back(std::move(block));
    names.free = names.blocks.back().get();
    names.left = size;
    names.nextBlock = std::min(names.nextBlock * 2, kLargestNameBlock);
  }
  char* const at = names.free;
  std::memcpy(at, name.data(), name.size());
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

ListedElement listed(ElementList& list, const ModelElement& element, uint32_t hash) {
  ListedElement item;
  item.nameBytes = storeName(list, element.name);
  item.packed = static_cast<uint32_t>(element.name.size()) |
                (static_cast<uint32_t>(element.kind) << 16) | (hash >> 19 << 19);
  item.branchId = element.branchId;
  return item;
}

bool sameName(const ListedElement& element, std::string_view name, uint32_t hash) {
  return element.hashTag() == hash >> 19 && element.name() == name;
}

// The position plus one that a slot holds.
uint32_t positionIn(const ElementList& list, uint32_t slot) {
  return list.wideSlots ? slot : slot & ((uint32_t{1} << list.slotPositionBits) - 1);
}

// The bits of a slot above its position: the top of the name's hash.
uint32_t slotTag(const ElementList& list, uint32_t hash) {
  return hash >> list.slotPositionBits << list.slotPositionBits;
}

// The slot for the element at `positionPlusOne - 1`; the slots lose their hash bits once
// positions outgrow them.
uint32_t makeSlot(ElementList& list, size_t positionPlusOne, uint32_t hash) {
  if (!list.wideSlots && positionPlusOne >> list.slotPositionBits != 0) {
    for (uint32_t& slot : list.index) slot = positionIn(list, slot);
    list.wideSlots = true;
  }
  const uint32_t position = static_cast<uint32_t>(positionPlusOne);
  return list.wideSlots ? position : slotTag(list, hash) | position;
}

// The slot that holds `name`, or the free slot where it would go.
size_t slotFor(const ElementList& list, std::string_view name, uint32_t hash) {
  const size_t mask = list.index.size() - 1;
  const uint32_t tag = list.wideSlots ? 0 : slotTag(list, hash);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = list.index[i];
    if (slot == 0) return i;
    if (!list.wideSlots && (slot ^ tag) >> list.slotPositionBits != 0) continue;
    if (sameName(list.items[positionIn(list, slot) - 1], name, hash)) return i;
  }
}

// A doubled table: each name is placed anew from its hash; the names of the slots all
// differ, so each goes to the first free slot from its place.
void growIndex(ElementList& list) {
  const size_t slots = list.index.empty() ? 16 : list.index.size() * 2;
  std::vector<uint32_t> old;
  old.swap(list.index);
  list.index.assign(slots, 0);
  const size_t mask = list.index.size() - 1;
  for (const uint32_t slot : old) {
    if (slot == 0) continue;
    size_t i = nameHash(list.items[positionIn(list, slot) - 1].name()) & mask;
    while (list.index[i] != 0) i = (i + 1) & mask;
    list.index[i] = slot;
  }
}

// Indexes the element at `position`: its name gets a slot unless an earlier element has it.
void indexElement(ElementList& list, size_t position) {
  if ((list.indexedNames + 1) * 2 > list.index.size()) growIndex(list);
  ListedElement& element = list.items[position];
  const std::string_view name = element.name();
  const uint32_t hash = nameHash(name);
  element.packed = (element.packed & kTagless) | (hash >> 19 << 19);
  uint32_t& slot = list.index[slotFor(list, name, hash)];
  if (slot != 0) return;  // an earlier element has the name: it stays first
  slot = makeSlot(list, position + 1, hash);
  ++list.indexedNames;
}

// Indexes the elements the index does not cover yet, and keeps it up to date from now on.
void indexTheRest(ElementList& list) {
  list.indexKept = true;
  for (; list.indexedItems < list.items.size(); ++list.indexedItems)
    indexElement(list, list.indexedItems);
}
inline void keepIndex(ElementList& list) {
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

void appendElement(ElementList& list, const ModelElement& element) {
  // Hashed only once indexed: most lists appended to this way are never looked up.
  list.items.push_back(listed(list, element, 0));
  if (list.indexKept) keepIndex(list);
}

bool appendUnlessOtherKind(ElementList& list, const ModelElement& element) {
  keepIndex(list);
  if ((list.indexedNames + 1) * 2 > list.index.size()) growIndex(list);
  const uint32_t hash = nameHash(element.name);
  uint32_t& slot = list.index[slotFor(list, element.name, hash)];
  if (slot != 0 && list.items[positionIn(list, slot) - 1].kind() != element.kind) return false;
  list.items.push_back(listed(list, element, hash));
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
    for (const ListedElement& element : list.items)
      if (element.name() == name) return &element;
    return nullptr;
  }
  keepIndex(list);
  if (list.index.empty()) return nullptr;
  const uint32_t slot = list.index[slotFor(list, name, nameHash(name))];
  return slot == 0 ? nullptr : &list.items[positionIn(list, slot) - 1];
}

void emptyList(ElementList& list) {
  if (list.index.size() > kKeptIndexSlots)
    std::vector<uint32_t>().swap(list.index);
  else
    std::fill(list.index.begin(), list.index.end(), 0);
  list.indexedNames = 0;
  list.indexedItems = 0;
  list.indexKept = false;
  list.wideSlots = false;
  list.walkedLookups = 0;
  std::deque<ListedElement>().swap(list.items);
  emptyNames(list.names);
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
