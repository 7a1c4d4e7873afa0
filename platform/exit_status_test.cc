// The exit status for a count of updated files on this platform.
#include <gtest/gtest.h>

#include "platform/platform.h"

#ifndef _WIN32
TEST(ExitStatus, CountIsCappedBelowTheRejectedVersion) {
  const int cases[][2] = {{0, 0}, {1, 1}, {253, 253}, {254, 254}, {255, 254},
                          {256, 254}, {100000, 254}, {-1, 255}};
  for (const auto& c : cases) EXPECT_EQ(exitStatusFor(c[0]), c[1]) << c[0];
}
#endif
