// MY LEVELS through the real binary in a real window under Xvfb, driven by real X input: a
// shared level imported with `--import-level` (a shipped level and its proof, so it is known to
// be ridable) is listed on the card, PLAY goes through the garage into the level slot, held gas
// rides it to the finish, and its time is kept under its own name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/process.h"
#include "support/xvfb.h"

namespace {

using sl::test::Child;
using sl::test::game;
using sl::test::run;

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

sl::test::ProcessResult xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return run(args, 20);
}
void clickAt(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  xdo({"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

TEST(MyLevelsWindow, AnImportedLevelIsPlayedFromTheCardToTheFinish) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const std::string dir = sl::test::tempDir("my_levels_window");
  const std::string levels = std::string(STUNTLINE_SOURCE_DIR) + "/assets/levels/";
  const nlohmann::json shared = {{"format", "stuntline level"},
                                 {"version", 1},
                                 {"name", "first-try"},
                                 {"level", nlohmann::json::parse(slurp(levels + "level_01.json"))},
                                 {"proof", slurp(levels + "proofs/level_01.txt")}};
  std::ofstream(dir + "/first-try.stuntlevel") << shared.dump();
  const auto imported = run(game({"--import-level", "--data-dir", dir, dir + "/first-try.stuntlevel"}), 120);
  ASSERT_EQ(imported.exitCode, 0) << imported.err;

  Child app(game({"--data-dir", dir, "--set", "TermsShown=1", "--set", "userConsent=1", "--frames", "100000", "--size",
                  "1280x720"}));
  ASSERT_TRUE(app.waitForErr("main menu: ready", 20)) << app.errSoFar();
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // the menu's opening loading screen
  clickAt(640, 420);                                             // STUNT LEVELS
  clickAt(1146, 136);                                            // MY LEVELS
  ASSERT_TRUE(app.waitForErr("my levels: 1 proven levels", 10)) << app.errSoFar();
  clickAt(818, 242);  // PLAY on the first row
  ASSERT_TRUE(app.waitForErr("my levels: play first-try", 10)) << app.errSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  clickAt(840, 600);  // the garage's RIDE THIS BIKE
  ASSERT_TRUE(app.waitForErr("stunt level: playing the player's level first-try", 15)) << app.errSoFar();
  xdo({"keydown", "Up"});
  const bool finished = app.waitForErr("timed run: user first-try in ", 90);
  xdo({"keyup", "Up"});
  EXPECT_TRUE(finished) << app.errSoFar();
  app.kill(SIGTERM);
  app.wait(10);
  const std::string s = run(game({"--data-dir", dir, "--settings"}), 30).out;
  EXPECT_NE(s.find("best time user first-try\tint\t"), std::string::npos) << s;
  EXPECT_EQ(s.find("best time stunt 1\t"), std::string::npos) << "shipped level 1 has no time: " << s;
  std::filesystem::remove_all(dir);
}

}  // namespace
