// Element lists: the name index finds the first element of a name, byte for byte, and
// leaves the list in the order of appending, across the index's growth and after emptying.
#include "rewriter/scan_context.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ElementList, FindsTheFirstElementOfEachName) {
  ElementList list;
  const std::string nul("a\0b", 3);
  const struct {
    std::string name;
    int32_t id;
  } appended[] = {{"Open", 1}, {"Shut", 2}, {"Open", 3}, {"", 4}, {nul, 5},
                  {"", 6},     {"open", 7}, {"a", 8},    {nul, 9}};
  for (const auto& a : appended) appendElement(list, {"state", a.name, a.id});
  // Enough names to grow the index several times over.
  for (int32_t i = 0; i < 5000; ++i) appendElement(list, {"state", "S" + std::to_string(i), 100 + i});
  for (int32_t i = 0; i < 5000; i += 7) appendElement(list, {"exit", "S" + std::to_string(i), -i});

  const struct {
    std::string name;
    int32_t firstId;  // 0: not in the list
  } lookups[] = {{"Open", 1}, {"Shut", 2}, {"", 4},      {nul, 5},      {"open", 7},
                 {"a", 8},    {std::string("a\0", 2), 0},  {"OPEN", 0},  {"S0", 100},   {"S4999", 5099},
                 {"S5000", 0}, {std::string("a\0b\0", 4), 0}};
  for (const auto& l : lookups) {
    SCOPED_TRACE("name \"" + l.name + "\"");
    const ModelElement* found = findElement(list, l.name);
    if (l.firstId == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->branchId, l.firstId);
    }
  }
  ASSERT_EQ(list.items.size(), 9u + 5000u + 715u);
  EXPECT_EQ(list.items[2].branchId, 3);
  EXPECT_EQ(list.items[9 + 4999].name, "S4999");
  EXPECT_EQ(kindName(list.items.back().kind), "exit");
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

}  // namespace
