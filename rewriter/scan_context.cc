// List operations and section resets of the scan context.
#include "rewriter/scan_context.h"

ScanContext scanContext;

void appendElement(ElementList& list, ModelElement element) {
  list.items.push_back(std::move(element));
  const std::string& name = list.items.back().name;
  list.firstByName.emplace(std::string_view(name), list.items.size() - 1);
}

const ModelElement* findElement(const ElementList& list, std::string_view name) {
  auto found = list.firstByName.find(name);
  return found == list.firstByName.end() ? nullptr : &list.items[found->second];
}

void emptyList(ElementList& list) {
  list.firstByName.clear();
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
