// The test binary's start-up: component types first, as the game's main() does.
#include <gtest/gtest.h>

#include "support/fixture_engine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  sl::test::registerAllComponents();
  return RUN_ALL_TESTS();
}
