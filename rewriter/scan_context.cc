// List operations and section resets of the scan context.
#include "rewriter/scan_context.h"

#include <algorithm>
#include <functional>

ScanContext scanContext;

namespace {

// A list emptied after a large section gives its index back; a small one keeps it.
constexpr size_t kKeptIndexSlots = 1024;

uint64_t nameHash(std::string_view name) { return std::hash<std::string_view>()(name); }

// The slot that holds `name`, or the free slot where it would go.
size_t slotFor(const ElementList& list, std::string_view name, uint64_t hash) {
  const size_t mask = list.index.size() - 1;
  const uint32_t bits = static_cast<uint32_t>(hash >> 32);
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = list.index[i];
    if (slot.positionPlusOne == 0) return i;
    if (slot.hashBits == bits && list.items[slot.positionPlusOne - 1].name == name) return i;
  }
}

void growIndex(ElementList& list) {
  std::vector<NameSlot> old;
  old.swap(list.index);
  list.index.assign(old.empty() ? 16 : old.size() * 2, NameSlot());
  for (const NameSlot& slot : old) {
    if (slot.positionPlusOne == 0) continue;
    const uint64_t hash = nameHash(list.items[slot.positionPlusOne - 1].name);
    list.index[slotFor(list, list.items[slot.positionPlusOne - 1].name, hash)] = slot;
  }
}

}  // namespace

void appendElement(ElementList& list, ModelElement element) {
  list.items.push_back(std::move(element));
  if ((list.indexedNames + 1) * 2 > list.index.size()) growIndex(list);
  const std::string& name = list.items.back().name;
  const uint64_t hash = nameHash(name);
  NameSlot& slot = list.index[slotFor(list, name, hash)];
  if (slot.positionPlusOne != 0) return;  // an earlier element has the name: it stays first
  slot.positionPlusOne = static_cast<uint32_t>(list.items.size());
  slot.hashBits = static_cast<uint32_t>(hash >> 32);
  ++list.indexedNames;
}

const ModelElement* findElement(const ElementList& list, std::string_view name) {
  if (list.index.empty()) return nullptr;
  const NameSlot& slot = list.index[slotFor(list, name, nameHash(name))];
  return slot.positionPlusOne == 0 ? nullptr : &list.items[slot.positionPlusOne - 1];
}

void emptyList(ElementList& list) {
  if (list.index.size() > kKeptIndexSlots)
    std::vector<NameSlot>().swap(list.index);
  else
    std::fill(list.index.begin(), list.index.end(), NameSlot());
  list.indexedNames = 0;
  std::deque<ModelElement>().swap(list.items);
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
  ctx.stateListLength = 0;
}

bool sectionFoundElements(const ScanContext& ctx) {
  return ctx.operationCount != 0 || ctx.stateCount != 0 || ctx.entryActionCount != 0 ||
         ctx.exitActionCount != 0 || ctx.transitionCount != 0 || ctx.guardCount != 0 ||
         ctx.choicePointCount != 0;
}
