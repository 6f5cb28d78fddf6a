// Level 1 ridden on the real "Level1" from the spawn over the finish line, with scripted keys:
// the finish line ends the level through the manager, exactly as a player gets there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/scripted_input.h"
#include "engine/settings/settings.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;

// The levels' proof ride of level 1 (kept in step with the physics and the level by its finder).
std::string rideScript() {
  return (fs::path(STUNTLINE_TEST_DIR) / ".." / "assets" / "levels" / "proofs" / "level_01.txt").string();
}

TEST(StuntRide, RidingLevelOneOverTheFinishCompletesItUnlocksLevelTwoAndFreezes) {
  auto input = std::make_shared<ScriptedInput>(ScriptedInput::load(rideScript()));
  CourseRide ride({}, input);
  Engine& e = ride.engine();
  e.settings().setInt("XP", 40);
  auto complete = [&] {
    GameplayManger* m = GameplayManger::inst.get();
    return m && m->phase() == GameplayManger::Phase::Completed;
  };
  while (!complete() && ride.time() < 120) {
    ride.frame();
    // The rider touching the finish volume raises the crash flag too; only a crash elsewhere fails.
    ASSERT_FALSE(Motorcycle_Controller::crash && !BodyTrigger::finish) << "crashed at x=" << ride.position().x;
  }
  ASSERT_TRUE(complete()) << "no finish in 120 s, the bike at x=" << ride.position().x;
  EXPECT_GT(ride.position().x, 100.0f) << "the finish is far down the track, not at the spawn";
  EXPECT_EQ(e.settings().getInt("XP"), 240);
  EXPECT_EQ(e.settings().getInt("Levels Unlocked", 1), 2);
  EXPECT_TRUE(e.find("Hud/LevelComplete")->activeInHierarchy());
  for (int f = 0; f < 150; ++f) ride.frame();
  EXPECT_LT(e.time().timeScale, 0.01f) << "frozen behind the dialog";
  EXPECT_FALSE(e.find("Bike_0")->activeInHierarchy());
}

}  // namespace
}  // namespace sl::game
