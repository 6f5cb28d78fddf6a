// The test binary's start-up: component types first, as the game's main() does; every test's
// temporary folders go when it ends, and games the tests start keep their logs out of the
// user's state folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixture_engine.h"
#include "support/process.h"

namespace {
class RemoveTempDirs : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { sl::test::removeTempDirs(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  sl::test::registerAllComponents();
  // One for the whole program, not in the list the listener empties after each test.
  const std::string state = sl::test::tempDir("state");
  sl::test::forgetTempDir(state);
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveTempDirs);
  const int code = RUN_ALL_TESTS();
  sl::test::removeTempDirs();
  std::error_code ec;
  std::filesystem::remove_all(state, ec);
  return code;
}
