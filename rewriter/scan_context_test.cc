// Element lists: the name index finds the first element of a name, byte for byte, and
// leaves the list in the order of appending, across the index's growth and after emptying.
#include "rewriter/scan_context.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The list as it is meant to behave, kept the plain way: every element in order, each
// look-up a walk from the front.
struct NaiveList {
  std::vector<ModelElement> items;
  const ModelElement* first(const std::string& name) const {
    for (const ModelElement& element : items)
      if (element.name == name) return &element;
    return nullptr;
  }
};

// Random appends of both kinds and look-ups, checked step by step against the naive list:
// the first element of a name is found, byte for byte; an element whose name's first element
// is of another kind is not listed; the index, made after the walked look-ups or at the
// first appendUnlessOtherKind, finds what the walks find, across its growth, past the bits
// of position that slots keep beside the hash, across chunks of elements and blocks of names,
// and after the list is emptied; an element found stays where it was as the list grows.
TEST(ElementList, MatchesANaiveList) {
  const std::string longName(5000, 'n');  // longer than the first blocks of names
  const struct Case {
    const char* what;
    unsigned positionBits;
    int steps;
    int names;       // names drawn from, so that many repeat
    int lookupEvery;  // a look-up every that many steps
    int uniqueEvery;  // an appendUnlessOtherKind every that many steps; 0: none
  } cases[] = {
      {"walked look-ups only", 24, 300, 40, 50, 0},
      {"indexed after the walks", 24, 4000, 3000, 3, 0},
      {"indexed from the first unique append", 24, 4000, 1500, 5, 7},
      {"slots outgrow their position bits", 4, 3000, 900, 2, 3},
      {"positions only from the start", 1, 600, 200, 2, 2},
      {"unique appends only", 24, 5000, 6000, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(12345);
    // Names that share their length, their last eight bytes or their first ones, the empty
    // name, one with a NUL byte and one longer than a block of names.
    std::vector<std::string> names = {"", std::string("a\0b", 3), std::string("a\0c", 3), longName,
                                      longName + "x", "S", "T"};
    for (int i = 0; names.size() < static_cast<size_t>(c.names); ++i) {
      names.push_back("State" + std::to_string(i));
      names.push_back(std::to_string(i) + "_endsTheSame");
    }
    const ElementKind kinds[] = {ElementKind::None, ElementKind::State, ElementKind::Enter,
                                 ElementKind::Exit};
    ElementList list;
    list.slotPositionBits = c.positionBits;
    NaiveList naive;
    std::vector<std::pair<const ListedElement*, size_t>> found;  // pointers seen, and where
    for (int step = 0; step < c.steps; ++step) {
      const std::string& name = names[random() % names.size()];
      if (step == c.steps / 2) {
        emptyList(list);
        naive.items.clear();
        found.clear();
      }
      if (step % c.lookupEvery == 0) {
        const ModelElement* want = naive.first(name);
        const ListedElement* got = findElement(list, name);
        ASSERT_EQ(got == nullptr, want == nullptr) << "step " << step;
        if (got == nullptr) continue;
        EXPECT_EQ(got->name(), want->name);
        EXPECT_EQ(got->branchId, want->branchId);
        found.emplace_back(got, static_cast<size_t>(want - naive.items.data()));
        continue;
      }
      const ModelElement element(kinds[random() % 4], name, step);
      if (c.uniqueEvery != 0 && step % c.uniqueEvery == 0) {
        const ModelElement* first = naive.first(name);
        const bool listable = first == nullptr || first->kind == element.kind;
        ASSERT_EQ(appendUnlessOtherKind(list, element), listable) << "step " << step;
        if (listable) naive.items.push_back(element);
      } else {
        if (step % 2 == 0)
          appendElement(list, element);
        else  // by its parts, with no ModelElement
          appendElement(list, element.kind, element.name, element.branchId);
        naive.items.push_back(element);
      }
    }
    ASSERT_EQ(list.items.size(), naive.items.size());
    for (size_t i = 0; i < naive.items.size(); ++i) {
      EXPECT_EQ(list.items[i].name(), naive.items[i].name) << i;
      EXPECT_EQ(list.items[i].kind(), naive.items[i].kind) << i;
      EXPECT_EQ(list.items[i].branchId, naive.items[i].branchId) << i;
    }
    for (const auto& [pointer, position] : found) EXPECT_EQ(pointer, &list.items[position]);
  }
}

// Also where positions soon outgrow the bits that slots keep them in beside the names' hash.
TEST(ElementList, FindsTheFirstElementOfEachName) {
  for (const unsigned positionBits : {24u, 3u}) {
    SCOPED_TRACE(std::to_string(positionBits) + " bits of position");
    ElementList list;
    list.slotPositionBits = positionBits;
    const std::string nul("a\0b", 3);
    const std::string longest(9999, 'L');  // a whole line piece, longer than a block of names
    const struct {
      std::string name;
      int32_t id;
    } appended[] = {{"Open", 1}, {"Shut", 2}, {"Open", 3}, {"", 4}, {nul, 5},
                    {"", 6},     {"open", 7}, {"a", 8},    {nul, 9}, {longest, 10}};
    for (const auto& a : appended) appendElement(list, {"state", a.name, a.id});
    // Enough names to grow the index several times over.
    for (int32_t i = 0; i < 5000; ++i) appendElement(list, {"state", "S" + std::to_string(i), 100 + i});
    for (int32_t i = 0; i < 5000; i += 7) appendElement(list, {"exit", "S" + std::to_string(i), -i});

    const struct {
      std::string name;
      int32_t firstId;  // 0: not in the list
    } lookups[] = {{"Open", 1}, {"Shut", 2}, {"", 4},      {nul, 5},      {"open", 7},
                   {"a", 8},    {std::string("a\0", 2), 0},  {"OPEN", 0},  {"S0", 100},   {"S4999", 5099},
                   {"S5000", 0}, {std::string("a\0b\0", 4), 0}, {longest, 10},
                   {std::string(9998, 'L'), 0}};
    for (const auto& l : lookups) {
      SCOPED_TRACE("name \"" + l.name.substr(0, 20) + "\"");
      const ListedElement* found = findElement(list, l.name);
      if (l.firstId == 0) {
        EXPECT_EQ(found, nullptr);
      } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->branchId, l.firstId);
      }
    }
    ASSERT_EQ(list.items.size(), 10u + 5000u + 715u);
    EXPECT_EQ(list.items[2].branchId, 3);
    EXPECT_EQ(list.items[9].name(), longest);
    EXPECT_EQ(list.items[10 + 4999].name(), "S4999");
    EXPECT_EQ(kindName(list.items.back().kind()), "exit");
  }
}

// A list read a second time takes the index memory of the first: it finds what the first
// finds without growing the index, and the first, still looked up, finds its own elements.
TEST(ElementList, IndexHandedOverToAListOfTheSameNames) {
  ElementList first;
  const auto name = [](int i) { return "S" + std::to_string(i % 700); };
  for (int i = 0; i < 1000; ++i)
    appendUnlessOtherKind(first, {i % 3 == 0 ? "state" : "exit", name(i), i});
  const uint32_t* const slots = first.index.data();
  ElementList second;
  handIndexOver(first, second);
  emptyList(second);  // as the section's scan starts
  for (int i = 0; i < 1000; ++i)
    appendUnlessOtherKind(second, {i % 3 == 0 ? "state" : "exit", name(i), i});
  EXPECT_EQ(second.index.data(), slots);  // the same memory: never grown
  ASSERT_EQ(second.items.size(), first.items.size());
  for (int i = 0; i < 1000; i += 7) {
    const ListedElement* inFirst = findElement(first, name(i));
    const ListedElement* inSecond = findElement(second, name(i));
    ASSERT_NE(inFirst, nullptr);
    ASSERT_NE(inSecond, nullptr);
    EXPECT_EQ(inFirst->branchId, inSecond->branchId);
    EXPECT_EQ(inFirst->name(), name(i));
  }
  EXPECT_EQ(findElement(first, "S700"), nullptr);
  EXPECT_EQ(findElement(second, "S700"), nullptr);
}

TEST(ElementList, EmptiedListFindsNothingAndIndexesAnew) {
  for (int size : {3, 5000}) {
    ElementList list;
    for (int i = 0; i < size; ++i) appendElement(list, {"", "T" + std::to_string(i), i});
    emptyList(list);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(findElement(list, "T0"), nullptr);
    appendElement(list, {"", "T1", 42});
    appendElement(list, {"", "T1", 43});
    ASSERT_NE(findElement(list, "T1"), nullptr);
    EXPECT_EQ(findElement(list, "T1")->branchId, 42);
    EXPECT_EQ(findElement(list, "T0"), nullptr);
  }
}

// A list is walked for its first look-ups and indexed from then on, or as soon as an element
// is listed unless another kind has its name: each look-up finds the element a walk from the
// front finds, whenever the index starts and whatever is appended after.
TEST(ElementList, WalkedAndIndexedLookUpsFindTheSame) {
  const auto firstOf = [](const ElementList& list, const std::string& name) {
    for (const ListedElement& element : list.items)
      if (element.name() == name) return &element;
    return static_cast<const ListedElement*>(nullptr);
  };
  const std::string names[] = {"T1", "T2", "T10", "", std::string("T\0", 2), "T3"};
  for (int listedAt : {-1, 0, 3, 20}) {  // when an element is listed unless another kind has it
    SCOPED_TRACE("listed at " + std::to_string(listedAt));
    ElementList list;
    for (int step = 0; step < 30; ++step) {
      const std::string& name = names[step % std::size(names)];
      if (step == listedAt) {
        const ListedElement* first = firstOf(list, name);
        const bool listable = first == nullptr || first->kind() == ElementKind::State;
        EXPECT_EQ(appendUnlessOtherKind(list, ModelElement(ElementKind::State, name, step)),
                  listable);
      } else {
        appendElement(list, ModelElement(ElementKind::None, name, step));
      }
      for (const std::string& looked : {names[(step * 5) % std::size(names)], std::string("none")})
        EXPECT_EQ(findElement(list, looked), firstOf(list, looked)) << step << " " << looked;
    }
    EXPECT_EQ(list.items.size(), listedAt == 20 ? 29u : 30u);  // "T10" came before as another kind
  }
}

}  // namespace
