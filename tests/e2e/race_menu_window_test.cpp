// The race reached through the menu in the real binary, in a real window under Xvfb, driven by
// real X input (xdotool): home -> mode -> RACE -> opponent -> world -> the garage's SELECT; the
// rider presentation and the loading screen lead into "Level1", whose countdown runs and whose
// two bikes leave the start line. The run ends on its frame count inside the race and writes
// its scene tree.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/process.h"
#include "support/xvfb.h"

namespace {

using sl::test::Child;
using sl::test::game;
using sl::test::run;

sl::test::ProcessResult xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return run(args, 20);
}
void key(const std::string& k) {
  xdo({"key", k});
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}
void clickAt(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  xdo({"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

const nlohmann::json* at(const nlohmann::json& doc, const std::string& path) {
  for (const auto& o : doc["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}
bool shown(const nlohmann::json& doc, const std::string& path) {
  const auto* o = at(doc, path);
  return o && (*o)["activeInHierarchy"].get<bool>();
}

TEST(RaceMenuWindow, MenuToRaceByKeysTheCountdownRunsAndBothBikesMove) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const std::string dir = sl::test::tempDir("race_menu_window");

  // The frame count bounds the run: the menu walk takes well under 900 frames, which leaves the
  // race at least the countdown and several seconds of riding.
  Child app(game({"--scene", "Main_Menu", "--data-dir", dir, "--set", "Levels Unlocked=2", "--frames", "1800", "--size",
                  "1280x720", "--dump", dir + "/end.json"}));
  ASSERT_TRUE(app.waitForErr("main menu: ready", 20)) << app.errSoFar();
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  key("Down");    // the ring shows on PLAY
  key("Return");  // the mode screen, the ring on STUNT
  key("Right");   // RACE
  key("Return");  // the opponent screen, the ring on EASY
  key("Down");    // NORMAL
  key("Down");    // EXPERT
  key("Return");  // the world screen, the ring on FOREST
  key("Down");    // DESERT
  key("Return");  // the garage
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  clickAt(840, 600);  // the garage's SELECT
  ASSERT_TRUE(app.waitForErr("main menu: loading Level1", 15)) << app.errSoFar();
  xdo({"keydown", "Up"});    // full gas from the start; the bike waits for the countdown
  auto end = app.wait(300);  // a watchdog, not a time limit: the sanitizer build on a busy machine is slow
  xdo({"keyup", "Up"});
  ASSERT_EQ(end.exitCode, 0) << app.errSoFar();

  std::ifstream in(dir + "/end.json");
  ASSERT_TRUE(in) << "no scene tree at exit";
  const auto doc = nlohmann::json::parse(in);
  EXPECT_EQ(doc["scene"], "Level1");
  EXPECT_FALSE(shown(doc, "Race/Hud/Primary/CountDown")) << "the countdown is over";
  EXPECT_FALSE(shown(doc, "Hud/CountDown")) << "the stunt flow stays asleep";
  EXPECT_TRUE(shown(doc, "Race/Worlds/Desert")) << "the world chosen in the menu";
  // Whichever two-racer track was drawn, its opponent (start x 7) and the player (start x 4)
  // left the start line.
  float opponent = -1000;
  for (const char* track : {"Race/Levels/RaceLevel_10/Opponent/Body", "Race/Levels/RaceLevel_11/Opponent/Body"})
    if (shown(doc, track)) opponent = (*at(doc, track))["position"][0].get<float>();
  EXPECT_GT(opponent, 17.0f);
  float player = -1000;
  for (int i = 0; i < 5; ++i) {
    std::string body = "Bike_" + std::to_string(i) + "/Body";
    if (shown(doc, body)) player = (*at(doc, body))["position"][0].get<float>();
  }
  EXPECT_GT(player, 12.0f);

  std::string s = run(game({"--data-dir", dir, "--settings"}), 30).out;
  EXPECT_NE(s.find("Mode\tint\t1"), std::string::npos) << s;
  EXPECT_NE(s.find("Deficulti_Level\tint\t2"), std::string::npos) << s;
  EXPECT_NE(s.find("Season_Level\tint\t1"), std::string::npos) << s;
  std::filesystem::remove_all(dir);
}

}  // namespace
