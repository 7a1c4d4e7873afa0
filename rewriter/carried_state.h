// The fields of the scan state that carry from one FDC file to the next (the capsule name,
// the held line, the pending element, the operation marker flags, the chain texts), each
// noting whether the file being converted read it before it set it. A file converted ahead
// of the files before it starts from the fresh record; its result holds only when every
// field it read first had, in the fresh record, the value that the file before it really
// left, which these notes let the run tell with one comparison.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "rewriter/line_reader.h"

struct ModelElement;

template <typename T>
struct IsOwningPointer : std::false_type {};
template <typename E>
struct IsOwningPointer<std::unique_ptr<E>> : std::true_type {};

// A carried field. Reading it (through a const access) notes a first read unless the file
// set it before; changing it notes that it was set. A change that depends on the old value
// (append) reads it first. `untracked` is for the plumbing that keeps the value as it is
// (the reader giving the held line bytes of its own), never for the scan's decisions.
template <typename T>
class Carried {
 public:
  Carried() = default;

  const T& get() const {
    if (!set_) readFirst_ = true;
    return value_;
  }
  operator const T&() const { return get(); }
  T& set() {
    set_ = true;
    return value_;
  }
  T& untracked() { return value_; }
  const T& untracked() const { return value_; }

  // A chained assignment (a = b = false) reads b after it was set: the value is what passes.
  template <typename U>
  Carried& operator=(U&& value) {
    assignValue(set(), std::forward<U>(value));
    return *this;
  }

  // The operations the handlers use, each a read or a change as above.
  bool empty() const { return get().empty(); }
  size_t size() const { return get().size(); }
  void clear() { set().clear(); }
  template <typename U>
  T& append(U&& text) {
    get();
    return set().append(std::forward<U>(text));
  }
  template <typename... U>
  T& assign(U&&... text) {
    return set().assign(std::forward<U>(text)...);
  }
  template <typename U>
  auto value_or(U&& other) const {
    return get().value_or(std::forward<U>(other));
  }
  // A read hands out nothing to change: an owned element is reached as const here, and
  // changed only through set().
  decltype(auto) operator*() const { return std::as_const(*get()); }
  auto operator->() const {
    if constexpr (IsOwningPointer<T>::value)
      return static_cast<const typename T::element_type*>(get().get());
    else
      return &get();
  }
  template <typename V = T, std::enable_if_t<!std::is_same_v<V, bool>, int> = 0>
  explicit operator bool() const {
    return static_cast<bool>(get());
  }
  template <typename U>
  friend bool operator==(const Carried& field, const U& other) {
    return field.get() == other;
  }
  template <typename U>
  friend bool operator!=(const Carried& field, const U& other) {
    return !(field.get() == other);
  }

  // Whether the file read the field before it set it, and whether it set it.
  bool readFirst() const { return readFirst_; }
  bool wasSet() const { return set_; }
  // A new file starts: nothing read or set yet.
  void forgetAccess() { readFirst_ = set_ = false; }
  // Takes the notes of `other`; the value is the caller's to copy.
  void copyNotes(const Carried& other) {
    readFirst_ = other.readFirst_;
    set_ = other.set_;
  }

 private:
  // A held line is given the view of a line; its bytes become its own at the next read.
  template <typename U>
  static void assignValue(T& to, U&& value) {
    if constexpr (std::is_same_v<T, KeptLine>)
      to.view = std::string_view(value);
    else
      to = std::forward<U>(value);
  }

  T value_{};
  mutable bool readFirst_ = false;
  bool set_ = false;
};

// The one list of the carried fields, as FIELD(type, name) each, in the order of the record
// and of their bits: the record below and every walk over its fields are made from it.
#define TARVEXCOV_CARRIED_FIELDS(FIELD)                                                  \
  FIELD(std::string, capsuleName)                                                        \
  FIELD(KeptLine, heldLine)                                                              \
  /* The pending transition, choice point or guard, and the pending state-like element   \
     and operation. */                                                                   \
  FIELD(std::string, pendingName)                                                        \
  FIELD(int32_t, pendingKind)                                                            \
  FIELD(bool, branchBound)                                                               \
  FIELD(std::unique_ptr<ModelElement>, pendingElement)                                   \
  FIELD(std::unique_ptr<ModelElement>, pendingOperation)                                 \
  FIELD(bool, pendingStateFlag)                                                          \
  FIELD(bool, pendingOperationFlag)                                                      \
  FIELD(bool, pendingExitFlag)                                                           \
  FIELD(bool, pendingEntryFlag)                                                          \
  FIELD(bool, operationMarkerSeen)                                                       \
  FIELD(bool, operationHasNode)                                                          \
  /* Inline chains. */                                                                   \
  FIELD(std::optional<std::string>, chainBranchId)                                       \
  FIELD(std::optional<std::string>, chainName)                                           \
  FIELD(bool, chainDuplicate)

// Held lines, pending elements and chain texts: what a file leaves to the next one.
struct CarriedState {
#define TARVEXCOV_CARRIED_MEMBER(Type, name) Carried<Type> name;
  TARVEXCOV_CARRIED_FIELDS(TARVEXCOV_CARRIED_MEMBER)
#undef TARVEXCOV_CARRIED_MEMBER
};

// One bit per carried field, in the order of the record.
using CarriedFields = uint32_t;
#define TARVEXCOV_COUNT_CARRIED(Type, name) +1
inline constexpr unsigned kCarriedFieldCount = 0 TARVEXCOV_CARRIED_FIELDS(TARVEXCOV_COUNT_CARRIED);
#undef TARVEXCOV_COUNT_CARRIED
static_assert(kCarriedFieldCount <= sizeof(CarriedFields) * 8,
              "every carried field needs a bit of its own in CarriedFields");

// The fields the file read before it set them.
CarriedFields fieldsReadFirst(const CarriedState& state);
// The fields the file set.
CarriedFields fieldsSet(const CarriedState& state);
// The fields whose value differs from that of the fresh record.
CarriedFields fieldsNotFresh(const CarriedState& state);

// True when a file converted from the fresh record, leaving `converted`, gives what it gives
// after `real`: no field it read before setting it differs there from the fresh value.
bool freshStartHolds(const CarriedState& converted, const CarriedState& real);

// What the next file starts from: each field `converted` set, moved from it; the others
// stay as `real` has them. The held line gets bytes of its own.
void passOn(CarriedState& real, CarriedState& converted);

// True when a section part recognised from `assumed`, leaving `part`, gives what it gives
// from `real`: every field it read before setting it has in `real` the value it had in
// `assumed`.
bool assumedStartHolds(const CarriedState& part, const CarriedState& assumed,
                       const CarriedState& real);

// The fields a kept part leaves: each field it set, moved from it into `real` (the held line
// with bytes of its own), and the notes of `real` as the part's reads and changes would have
// left them.
void takeOverPart(CarriedState& real, CarriedState& part);

// A new file starts: every field's notes cleared, the values kept.
void forgetAccess(CarriedState& state);

// Sets every field back to its fresh value, notes cleared.
void startFresh(CarriedState& state);

// Makes `to` a copy of `from`, values and notes (the held line with bytes of its own): a
// section read again starts from the state it started from the first time.
void copyCarried(CarriedState& to, const CarriedState& from);
