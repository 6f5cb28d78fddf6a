// The replay theatre in the real binary, in a real window under Xvfb, driven by real X input
// (xdotool): a click on the main menu's REPLAYS opens the list of kept runs, Enter on the first
// row plays it, Up doubles the speed, Left seeks back, Escape leaves to the list. Watching keeps no run and
// writes nothing to the player's store.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using sl::test::Child;
using sl::test::game;
using sl::test::run;

sl::test::ProcessResult xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return run(args, 20);
}
void key(const std::string& k) {
  xdo({"key", k});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}
void clickAt(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  xdo({"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

TEST(TheatreWindow, FromTheMenuWatchAt2xSeekBackAndLeave) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const std::string dir = sl::test::tempDir("theatre_window");
  // A kept run of level 1: its proof ride, as a file copied into the level's folder.
  const fs::path runs = fs::path(dir) / "replays" / "Level1-1";
  fs::create_directories(runs);
  fs::copy_file(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs" / "level_01.slreplay",
                runs / "1.slreplay");

  Child app(game({"--scene", "Main_Menu", "--data-dir", dir, "--set", "TermsShown=1", "--set", "userConsent=1",
                  "--frames", "2400", "--size", "1280x720", "--dump", dir + "/end.json"}));
  ASSERT_TRUE(app.waitForErr("main menu: ready", 30)) << app.errSoFar();
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  clickAt(280, 606);  // REPLAYS, bottom left of the home screen
  ASSERT_TRUE(app.waitForErr("theatre: 1 kept runs listed, 0 damaged", 20)) << app.errSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key("Down");    // the focus ring shows on the first row
  key("Return");  // and plays it
  ASSERT_TRUE(app.waitForErr("theatre: playing", 20)) << app.errSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  key("Up");
  ASSERT_TRUE(app.waitForErr("theatre: speed 2x", 10)) << app.errSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // 6 s of the ride at 2x
  key("Left");
  ASSERT_TRUE(app.waitForErr("frames to get there)", 20)) << app.errSoFar();
  key("Escape");
  ASSERT_TRUE(app.waitForErr("theatre: left", 10)) << app.errSoFar();
  auto end = app.wait(300);  // a watchdog: the frame count ends the run
  ASSERT_EQ(end.exitCode, 0) << app.errSoFar();

  const std::string err = app.errSoFar();
  EXPECT_EQ(err.find("replay diverges"), std::string::npos) << err;
  // The seek back landed before where 2x had got to, on a whole step.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(err, m, std::regex("theatre: at (\\d+):(\\d+)\\.(\\d+) \\(step (\\d+)"))) << err;
  EXPECT_LT(std::stoi(m[4].str()), 2959);

  std::ifstream in(dir + "/end.json");
  ASSERT_TRUE(in) << "no scene tree at exit";
  const auto doc = nlohmann::json::parse(in);
  EXPECT_EQ(doc["scene"], "Theatre");
  // No run of the watching was kept beside the one watched.
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(dir) / "replays"))
    files += e.path().extension() == ".slreplay";
  EXPECT_EQ(files, 1u);
  fs::remove_all(dir);
}

}  // namespace
