// The real binary in a real window under Xvfb, started in the gameplay scene in race mode (the
// menu stores "Mode" the same way): the countdown runs, both bikes move, and the race ends on a
// result dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/process.h"
#include "support/xvfb.h"

namespace {

struct Tree {
  nlohmann::json doc;
  const nlohmann::json* at(const std::string& path) const {
    for (const auto& o : doc["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }
  bool shown(const std::string& path) const {
    const auto* o = at(path);
    return o && (*o)["activeInHierarchy"].get<bool>();
  }
  float x(const std::string& path) const {
    const auto* o = at(path);
    return o ? (*o)["position"][0].get<float>() : -1000.0f;
  }
};

Tree runRace(const sl::test::Xvfb& x, const std::string& dir, int frames) {
  std::ofstream(dir + "/ride.txt") << "200 keydown Up\n";
  auto r = sl::test::run(
      sl::test::game({"--scene", "Level1", "--data-dir", dir, "--set", "Mode=1", "--set", "Deficulti_Level=2",
                      "--input", dir + "/ride.txt", "--frames", std::to_string(frames), "--dump", dir + "/tree.json",
                      // Exact frames of game time, so a loaded machine slows the run down but
                      // does not change where the race is when it ends.
                      "--frame-time", "0.016666666666666666"}),
      400, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(dir + "/tree.json");
  return {nlohmann::json::parse(in)};
}

TEST(RaceWindow, TheCountdownRunsBothBikesMoveAndTheResultShows) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();

  const Tree early = runRace(x, sl::test::tempDir("race_window_early"), 90);
  EXPECT_TRUE(early.shown("Race/Hud/Primary/CountDown")) << "1.5 s in: the countdown";
  EXPECT_FALSE(early.shown("Hud/CountDown")) << "the stunt flow stays asleep";

  // Holding the throttle on either track ends second, well inside a minute.
  const Tree late = runRace(x, sl::test::tempDir("race_window_late"), 60 * 60);
  // Whichever track was drawn, its opponent and the player left the start line.
  float opponent = -1000;
  for (const char* track : {"Race/Levels/RaceLevel_10/Opponent/Body", "Race/Levels/RaceLevel_11/Opponent/Body"})
    if (late.shown(track)) opponent = late.x(track);
  EXPECT_GT(opponent, 100.0f);
  float player = -1000;
  for (int i = 0; i < 5; ++i)
    if (late.shown("Bike_" + std::to_string(i) + "/Body")) player = late.x("Bike_" + std::to_string(i) + "/Body");
  EXPECT_GT(player, 30.0f);
  EXPECT_TRUE(late.shown("Race/Hud/Complete") || late.shown("Race/Hud/Fail")) << "a result dialog";
}

// A single-player race level in the window: the bike and the clock wait at the line under
// START ENGINE and its hint; gas held from the line starts the engine and the clock.
TEST(RaceWindow, ARaceLevelWaitsAtTheLineUntilGasStartsTheEngine) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  auto run = [&](const std::string& dir, const std::string& script, int frames) {
    std::ofstream(dir + "/ride.txt") << script;
    auto r = sl::test::run(
        sl::test::game({"--scene", "Level1", "--data-dir", dir, "--set", "Mode=2", "--set", "Selected Level=1",
                        "--input", dir + "/ride.txt", "--frames", std::to_string(frames), "--dump", dir + "/tree.json",
                        "--frame-time", "0.016666666666666666"}),
        400, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(dir + "/tree.json");
    return Tree{nlohmann::json::parse(in)};
  };
  auto timer = [](const Tree& t) {
    const auto* o = t.at("Race/Hud/Primary/TimeBar/Timer");
    if (!o) return -1.0f;
    for (const auto& c : (*o)["components"])
      if (c["type"] == "TimeScript") return c["fields"]["TimerVal"].get<float>();
    return -1.0f;
  };
  auto bike = [](const Tree& t) {
    for (int i = 0; i < 5; ++i)
      if (t.shown("Bike_" + std::to_string(i) + "/Body")) return t.x("Bike_" + std::to_string(i) + "/Body");
    return -1000.0f;
  };

  // Five seconds in, nothing pressed: waiting at the line, the clock untouched.
  const Tree waiting = run(sl::test::tempDir("race_level_wait"), "# nothing\n", 300);
  EXPECT_TRUE(waiting.shown("Race/Hud/Primary/EngineButton"));
  EXPECT_TRUE(waiting.shown("Race/Hud/Primary/EngineButton/Hint"));
  EXPECT_FLOAT_EQ(timer(waiting), 75.0f);

  // Gas held from before the countdown ends: the race is on, the clock runs, the bike rides.
  const Tree riding = run(sl::test::tempDir("race_level_gas"), "150 keydown Up\n", 600);
  EXPECT_FALSE(riding.shown("Race/Hud/Primary/EngineButton"));
  EXPECT_TRUE(riding.shown("Race/Hud/Primary/Controls"));
  EXPECT_LT(timer(riding), 75.0f);
  EXPECT_GT(timer(riding), 66.0f);
  EXPECT_GT(bike(riding) - bike(waiting), 10.0f);
}

}  // namespace
