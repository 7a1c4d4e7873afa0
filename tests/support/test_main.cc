// The unit tests' entry point: the run-wide settings are taken from the environment first,
// as the tool's start-up takes them.
#include <gtest/gtest.h>

#include "driver/run_settings.h"

int main(int argc, char** argv) {
  readRunSettings();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
