// The level editor in the real binary, in a real window under Xvfb, driven by real X input
// (xdotool): CREATE on the main menu, a point added and dragged up, an obstacle and the finish
// placed (the swinging gate), a test ride ridden to the finish with the arrow key, Escape back to the editor, and
// Ctrl+S: the saved draft holds the level made, and the finished ride is kept as its proof.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void key(const std::string& k) {
  xdo({"key", k});
  pause(250);
}
void moveTo(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  pause(150);
}
void clickAt(int x, int y) {
  moveTo(x, y);
  xdo({"click", "1"});
  pause(250);
}

// The editor's view as its ready line gives it: window pixels of a point of the track.
struct View {
  double x0, x1, y0, y1;
  int px(double x) const { return static_cast<int>(std::lround((x - x0) / (x1 - x0) * 1280)); }
  int py(double y) const { return static_cast<int>(std::lround(720 - (y - y0) / (y1 - y0) * 720)); }
};

TEST(EditorWindow, CreateShapePlaceRideBackAndSave) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const std::string dir = sl::test::tempDir("editor_window");

  Child app(game({"--scene", "Main_Menu", "--data-dir", dir, "--set", "TermsShown=1", "--set", "userConsent=1",
                  "--frames", "20000", "--size", "1280x720"}));
  ASSERT_TRUE(app.waitForErr("main menu: ready", 30)) << app.errSoFar();
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
  pause(300);

  clickAt(240, 420);  // CREATE, left of STUNT LEVELS
  ASSERT_TRUE(app.waitForErr("editor: ready", 20)) << app.errSoFar();
  pause(300);
  std::smatch m;
  const std::string err = app.errSoFar();
  ASSERT_TRUE(std::regex_search(err, m,
                                std::regex("editor: ready, 3 points, view x (\\S+) to (\\S+) m, y (\\S+) to "
                                           "(\\S+) m")))
      << err;
  const View v{std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()), std::stod(m[4].str())};

  // A point on the ground at 40 m, dragged up by a metre and a half.
  key("2");
  moveTo(v.px(40), v.py(0));
  xdo({"mousedown", "1"});
  pause(200);
  moveTo(v.px(40), v.py(0.8));
  moveTo(v.px(40), v.py(1.5));
  xdo({"mouseup", "1"});
  pause(250);

  // The swinging gate from the palette (the obstacles of the rule book come first, in its order).
  std::ifstream rf(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "rules.json");
  const auto rules = nlohmann::json::parse(rf);
  int gate = -1, i = 0;
  for (const auto& o : rules["obstacles"]) {
    if (o.dump().find("gate_swing") != std::string::npos && gate < 0) gate = i;
    ++i;
  }
  ASSERT_GE(gate, 0);
  key("6");
  for (int k = 0; k < gate; ++k) key("e");
  clickAt(v.px(90), v.py(0));
  key("5");
  clickAt(v.px(170), v.py(0));

  // The test ride: gas held to the finish, then Escape back to the editor.
  key("t");
  ASSERT_TRUE(app.waitForErr("editor: test ride from the start", 10)) << app.errSoFar();
  ASSERT_TRUE(app.waitForErr("starts on bike", 20)) << app.errSoFar();
  pause(500);
  xdo({"keydown", "Up"});
  pause(16000);
  xdo({"keyup", "Up"});
  key("Escape");
  ASSERT_TRUE(app.waitForErr("editor: the finished ride is kept as the proof of level-1", 20)) << app.errSoFar();
  ASSERT_TRUE(app.waitForErr("editor: ready, 4 points", 10)) << app.errSoFar();
  pause(300);
  // Ctrl held as a player holds it, S pressed.
  xdo({"keydown", "ctrl"});
  pause(150);
  key("s");
  xdo({"keyup", "ctrl"});
  ASSERT_TRUE(app.waitForErr("editor: saved level-1 with its proof", 10)) << app.errSoFar();
  // The window's ride, at the frame rate it had, proves the level in a second process.
  ASSERT_TRUE(app.waitForErr("editor: proving level-1 ended (0): Proven level-1", 120)) << app.errSoFar();
  EXPECT_TRUE(fs::exists(fs::path(dir) / "levels" / "level-1.json"));
  app.kill();
  app.wait(10);

  const fs::path drafts = fs::path(dir) / "levels" / "drafts";
  ASSERT_TRUE(fs::exists(drafts / "level-1.proof.txt"));
  std::ifstream df(drafts / "level-1.json");
  ASSERT_TRUE(df) << "no saved draft";
  const std::string text((std::istreambuf_iterator<char>(df)), std::istreambuf_iterator<char>());
  const auto doc = nlohmann::json::parse(text);
  ASSERT_EQ(doc["editor"]["profile"].size(), 4u) << text.substr(0, 400);
  EXPECT_DOUBLE_EQ(doc["editor"]["profile"][2][0].get<double>(), 40);
  EXPECT_NEAR(doc["editor"]["profile"][2][1].get<double>(), 1.5, 0.26) << "dragged up, on the 0.5 m grid";
  EXPECT_NE(text.find("gate_swing"), std::string::npos);
  EXPECT_NE(text.find("finish"), std::string::npos);
}

}  // namespace
