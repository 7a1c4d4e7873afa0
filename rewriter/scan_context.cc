// List operations and section resets of the scan context.
#include "rewriter/scan_context.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// A list emptied after a large section gives its index back; a small one keeps it.
constexpr size_t kKeptIndexSlots = 1024;

uint32_t nameHash(std::string_view name) {
  return static_cast<uint32_t>(std::hash<std::string_view>()(name));
}

// The slot that holds `name`, or the free slot where it would go.
size_t slotFor(const ElementList& list, std::string_view name, uint32_t hash) {
  const size_t mask = list.index.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = list.index[i];
    if (slot.positionPlusOne == 0) return i;
    if (slot.hashBits == hash && list.items[slot.positionPlusOne - 1].name == name) return i;
  }
}

// A doubled table: each name keeps its slot's hash bits, and the names of the slots all
// differ, so each goes to the first free slot from its place.
void growIndex(ElementList& list) {
  std::vector<NameSlot> old;
  old.swap(list.index);
  list.index.assign(old.empty() ? 16 : old.size() * 2, NameSlot());
  const size_t mask = list.index.size() - 1;
  for (const NameSlot& slot : old) {
    if (slot.positionPlusOne == 0) continue;
    size_t i = slot.hashBits & mask;
    while (list.index[i].positionPlusOne != 0) i = (i + 1) & mask;
    list.index[i] = slot;
  }
}

// Indexes the element at `position`: its name gets a slot unless an earlier element has it.
void indexElement(ElementList& list, size_t position) {
  if ((list.indexedNames + 1) * 2 > list.index.size()) growIndex(list);
  const std::string& name = list.items[position].name;
  const uint32_t hash = nameHash(name);
  NameSlot& slot = list.index[slotFor(list, name, hash)];
  if (slot.positionPlusOne != 0) return;  // an earlier element has the name: it stays first
  slot.positionPlusOne = static_cast<uint32_t>(position + 1);
  slot.hashBits = hash;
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

void appendElement(ElementList& list, ModelElement&& element) {
  list.items.emplace_back(std::move(element));
  if (list.indexKept) keepIndex(list);
}

bool appendUnlessOtherKind(ElementList& list, const ModelElement& element) {
  keepIndex(list);
  if ((list.indexedNames + 1) * 2 > list.index.size()) growIndex(list);
  const uint32_t hash = nameHash(element.name);
  NameSlot& slot = list.index[slotFor(list, element.name, hash)];
  if (slot.positionPlusOne != 0) {
    if (list.items[slot.positionPlusOne - 1].kind != element.kind) return false;
  } else {
    slot.positionPlusOne = static_cast<uint32_t>(list.items.size() + 1);
    slot.hashBits = hash;
    ++list.indexedNames;
  }
  list.items.push_back(element);
  ++list.indexedItems;
  return true;
}

const ModelElement* findElement(ElementList& list, std::string_view name) {
  if (!list.indexKept && list.walkedLookups < kWalkedLookups) {
    ++list.walkedLookups;
    for (const ModelElement& element : list.items)
      if (element.name.size() == name.size() &&
          std::memcmp(element.name.data(), name.data(), name.size()) == 0)
        return &element;
    return nullptr;
  }
  keepIndex(list);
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
  list.indexedItems = 0;
  list.indexKept = false;
  list.walkedLookups = 0;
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
}

bool sectionFoundElements(const ScanContext& ctx) {
  return ctx.operationCount != 0 || ctx.stateCount != 0 || ctx.entryActionCount != 0 ||
         ctx.exitActionCount != 0 || ctx.transitionCount != 0 || ctx.guardCount != 0 ||
         ctx.choicePointCount != 0;
}
