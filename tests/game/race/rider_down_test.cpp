// A rider whose body strikes something in a race is thrown off the bike: the race treats it
// as a wreck (the continue offer or the fail dialog), never as a ride left lying on the track.
#include "race_fixture.h"

namespace sl::game::testing {
namespace {

TEST(RiderDown, ABodyStrikeIsAWreckAndTheContinuePutsTheRiderOnAFreshBike) {
  struct Case {
    int mode;
    bool offer;  // the continue offer opens (single-player race); else the fail dialog
  };
  for (const Case& c : {Case{kModeRaceLevels, true}, Case{kModeRace, false}}) {
    RaceRun r({.mode = c.mode});
    r.startRace();
    r.key(Key::Up, true);
    r.seconds(2);
    Object* before = r.player();
    const float x = r.playerBody()->position().x;
    // What a rider trigger reports when the rider's body touches the ground or a car.
    Motorcycle_Controller::crash = true;
    r.engine->runFor(2.5);
    EXPECT_TRUE(Motorcycle_Controller::crashed);
    EXPECT_FLOAT_EQ(r.gsh().healthFiller->fillAmount(), 0.0f);
    EXPECT_EQ(r.shown("Race/Hud/HitOffer"), c.offer);
    EXPECT_EQ(r.shown("Race/Hud/Fail/Card/HitReason"), !c.offer);
    if (!c.offer) continue;
    r.gsh().RewardedVideoComplete();
    r.frames(2);
    Object* after = r.player();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before) << "a fresh bike";
    EXPECT_FALSE(Motorcycle_Controller::crashed);
    EXPECT_TRUE(Motorcycle_Controller::isControllable);
    EXPECT_FLOAT_EQ(r.gsh().healthFiller->fillAmount(), 1.0f);
    // It rides on from the race's last record of the player, not from the start line.
    r.seconds(2);
    EXPECT_GT(r.playerBody()->position().x, x - 40);
    EXPECT_GT(r.playerBody()->velocity().x, 1.0f) << "the throttle drives the fresh bike";
    EXPECT_FALSE(r.gsh().resultDecided());
  }
}

}  // namespace
}  // namespace sl::game::testing

// A rider who falls off after crossing the line has finished: the race ends on the complete
// dialog, in both modes.
namespace sl::game::testing {
namespace {

TEST(RiderDown, AFallAfterTheFinishLineStillCompletesTheRace) {
  for (int mode : {kModeRaceLevels, kModeRace}) {
    RaceRun r({.mode = mode});
    r.startRace();
    r.enter(*r.levelChild("FinishLine")->getComponent<FinishLineScript>(), r.playerBodyObject());
    r.frames(3);
    Motorcycle_Controller::crash = true;
    r.engine->runFor(8);
    r.frames(15);
    EXPECT_TRUE(Motorcycle_Controller::crashed) << mode;
    EXPECT_TRUE(r.shown("Race/Hud/Complete")) << mode;
    EXPECT_FALSE(r.shown("Race/Hud/Fail")) << mode;
    EXPECT_FALSE(r.shown("Race/Hud/HitOffer")) << mode;
  }
}

}  // namespace
}  // namespace sl::game::testing
