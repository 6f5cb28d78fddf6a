// Stunt levels ridden on the real "Level1" from the spawn over the finish line, with scripted keys:
// the finish line ends the level through the manager, exactly as a player gets there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/economy.h"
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
  // From 40: level 1's first finish and its medals up to gold (the scripted ride is the level's
  // proof ride, and gold, rank 3, is the proof's time).
  EXPECT_EQ(e.settings().getInt("XP"), 40 + economy::stuntFinishPay(1, true) + economy::medalBonus(0, 3));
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

namespace sl::game {
namespace {

// A proof ride that lands flips: the complete dialog shows the score the HUD showed at the
// finish, not the stored running total; a restart in the same process scores from 0 again.
TEST(StuntRide, TheCompleteDialogShowsThisRidesScoreAndARestartStartsAtZero) {
  const std::string script =
      (fs::path(STUNTLINE_TEST_DIR) / ".." / "assets" / "levels" / "proofs" / "level_05.txt").string();
  auto input = std::make_shared<ScriptedInput>(ScriptedInput::load(script));
  CourseRide ride({"Level1", 5}, input);
  Engine& e = ride.engine();
  e.settings().setInt("sc", 7000);  // earlier rides
  while (!ride.finished() && ride.time() < 150) ride.frame();
  ASSERT_TRUE(ride.finished());
  const int score = Motorcycle_Controller::score;
  ASSERT_GT(score, 0) << "the proof lands flips";
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->scoreText->text, "SCORE : " + std::to_string(score));
  EXPECT_EQ(e.find("Hud/LevelComplete/Card/Score")->getComponent<Text>()->text, std::to_string(score));
  EXPECT_GT(e.settings().getInt("sc"), 7000 + score - 1) << "the stored total still grows at each flip";

  GameplayManger::inst->restart_game_play();
  for (int f = 0; f < 30; ++f) ride.frame();
  EXPECT_EQ(Motorcycle_Controller::score, 0);
  ASSERT_NE(Motorcycle_Controller::inst.get(), nullptr);
  EXPECT_EQ(Motorcycle_Controller::inst->scoreText->text, "SCORE : 0");
  GameplayManger::inst->level_fail_dailoug();
  for (int f = 0; f < 70; ++f) ride.frame();
  EXPECT_EQ(e.find("Hud/LevelFail/Card/Score")->getComponent<Text>()->text, "0");
}

}  // namespace
}  // namespace sl::game
