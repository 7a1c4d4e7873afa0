// The notes of the carried fields, and the hand-over of a converted file's fields to the next.
#include "rewriter/carried_state.h"

#include "rewriter/scan_context.h"

namespace {

// Calls `each(a.field, b.field, bit)` for every carried field, in the order of the record,
// made from the list the record is made from.
template <typename StateA, typename StateB, typename Each>
void visitFields(StateA& a, StateB& b, Each each) {
  // The first field in the list gets bit 1, the next 2, then 4 and so on: capsuleName is 1,
  // heldLine 2, pendingName 4, pendingKind 8. Reordering the list renumbers the bits of every mask
  // alike.
  CarriedFields bit = 1;
  const auto visit = [&](auto& x, auto& y) {
    each(x, y, bit);
    bit <<= 1;
  };
#define TARVEXCOV_VISIT_CARRIED(Type, name) visit(a.name, b.name);
  TARVEXCOV_CARRIED_FIELDS(TARVEXCOV_VISIT_CARRIED)
#undef TARVEXCOV_VISIT_CARRIED
}

template <typename Each>
void visitFields(const CarriedState& state, Each each) {
  visitFields(state, state, [&](auto& field, auto&, CarriedFields bit) { each(field, bit); });
}

// These overloads must agree with the value that startFresh gives each type; a carried field of a
// new type needs one here.
bool isFresh(const std::string& text) { return text.empty(); }
bool isFresh(const KeptLine& line) { return line.view.empty(); }
bool isFresh(int32_t number) { return number == 0; }
bool isFresh(bool flag) { return !flag; }
bool isFresh(const std::unique_ptr<ModelElement>& element) { return element == nullptr; }
// An optional that holds an empty string is not fresh, unlike a plain empty string.
bool isFresh(const std::optional<std::string>& text) { return !text.has_value(); }

template <typename T>
void moveValue(T& to, T& from) {
  to = std::move(from);
}
// The held line may view its own store, which a move would leave behind.
void moveValue(KeptLine& to, KeptLine& from) {
  ownBytes(from);
  to.store.assign(from.view);
  // The view is taken after the assignment, which may reallocate the store.
  to.view = from.view.empty() ? std::string_view() : std::string_view(to.store);
}

template <typename T>
void copyValue(T& to, const T& from) {
  to = from;
}
void copyValue(std::unique_ptr<ModelElement>& to, const std::unique_ptr<ModelElement>& from) {
  // Each record owns its own element, so a later change through one does not reach the other.
  to = from == nullptr ? nullptr : std::make_unique<ModelElement>(*from);
}
void copyValue(KeptLine& to, const KeptLine& from) {
  to.store.assign(from.view);
  to.view = from.view.empty() ? std::string_view() : std::string_view(to.store);
}

template <typename T>
bool sameValue(const T& a, const T& b) {
  return a == b;
}
bool sameValue(const KeptLine& a, const KeptLine& b) { return a.view == b.view; }
bool sameValue(const std::unique_ptr<ModelElement>& a, const std::unique_ptr<ModelElement>& b) {
  // With at least one side null, the pointers are equal only when both are.
  if (a == nullptr || b == nullptr) return a == b;
  return a->kind == b->kind && a->branchId == b->branchId && a->name == b->name;
}

}  // namespace

bool assumedStartHolds(const CarriedState& part, const CarriedState& assumed,
                       const CarriedState& real) {
  const CarriedFields read = fieldsReadFirst(part);
  bool holds = true;
  visitFields(assumed, real, [&](const auto& start, const auto& now, CarriedFields bit) {
    // A difference in a field the part never read first is harmless. With capsuleName and
    // pendingKind read, `read` is 1 + 8 = 9, so a differing heldLine (2) is passed over. Untracked
    // access keeps the comparison itself out of the notes.
    if ((read & bit) != 0 && !sameValue(start.untracked(), now.untracked())) holds = false;
  });
  return holds;
}

void takeOverPart(CarriedState& real, CarriedState& part) {
  visitFields(real, part, [](auto& to, auto& from, CarriedFields) {
    // This must come before set(): get() notes a first read only while `real` has not set the
    // field. If an earlier part set it, the read was of that part's value and is not noted.
    if (from.readFirst()) to.get();
    if (!from.wasSet()) return;
    to.set();
    moveValue(to.untracked(), from.untracked());
  });
}

CarriedFields fieldsReadFirst(const CarriedState& state) {
  CarriedFields fields = 0;
  visitFields(state, [&](const auto& field, CarriedFields bit) {
    if (field.readFirst()) fields |= bit;
  });
  return fields;
}

CarriedFields fieldsSet(const CarriedState& state) {
  CarriedFields fields = 0;
  visitFields(state, [&](const auto& field, CarriedFields bit) {
    if (field.wasSet()) fields |= bit;
  });
  return fields;
}

CarriedFields fieldsNotFresh(const CarriedState& state) {
  CarriedFields fields = 0;
  visitFields(state, [&](const auto& field, CarriedFields bit) {
    // The value alone decides: a field that was set back to its fresh value does not count.
    if (!isFresh(field.untracked())) fields |= bit;
  });
  return fields;
}

bool freshStartHolds(const CarriedState& converted, const CarriedState& real) {
  // Reads of 5 against non-fresh fields of 2 share no bit, so the result holds; against 4 they do,
  // and it fails.
  return (fieldsReadFirst(converted) & fieldsNotFresh(real)) == 0;
}

void passOn(CarriedState& real, CarriedState& converted) {
  visitFields(real, converted, [](auto& to, auto& from, CarriedFields) {
    if (from.wasSet()) moveValue(to.untracked(), from.untracked());
  });
  // The notes of `real` describe the file just finished and must not count against the next one.
  forgetAccess(real);
}

void forgetAccess(CarriedState& state) {
  visitFields(state, state, [](auto& field, auto&, CarriedFields) { field.forgetAccess(); });
}

void startFresh(CarriedState& state) {
  visitFields(state, state, [](auto& field, auto&, CarriedFields) {
    using Value = std::decay_t<decltype(field.untracked())>;
    field.untracked() = Value();
    field.forgetAccess();
  });
}

void copyCarried(CarriedState& to, const CarriedState& from) {
  visitFields(to, from, [](auto& into, const auto& field, CarriedFields) {
    copyValue(into.untracked(), field.untracked());
    into.copyNotes(field);
  });
}
