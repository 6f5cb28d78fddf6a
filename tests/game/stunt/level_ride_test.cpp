// Level 1 ridden on the real "Level1" from the spawn over the finish line, with scripted keys:
// the finish line ends the level through the manager, exactly as a player gets there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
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

// The gameplay camera leads the bike as the practice ground's does: at speed the bike sits
// behind the middle of the picture, so the track ahead is in view.
TEST(StuntRide, AtSpeedTheCameraLooksAheadOfTheBike) {
  auto input = std::make_shared<ScriptedInput>(ScriptedInput::load(rideScript()));
  CourseRide ride({}, input);
  Engine& e = ride.engine();
  Object* camera = e.find("Main Camera");
  ASSERT_NE(camera, nullptr);
  float bestLead = -100, speedThen = 0;
  while (ride.time() < 40 && !ride.finished()) {
    ride.frame();
    Motorcycle_Controller* bike = ride.bike();
    if (!bike || ride.crashed()) continue;
    if (!bike->body) continue;
    const float speed = bike->body->velocity().x;
    if (speed < 15) continue;
    const float lead = camera->transform().position().x - ride.position().x;
    if (lead > bestLead) bestLead = lead, speedThen = speed;
  }
  EXPECT_GT(bestLead, 4.0f) << "the camera stays on the bike (at " << speedThen << " m/s)";
}

}  // namespace
}  // namespace sl::game
