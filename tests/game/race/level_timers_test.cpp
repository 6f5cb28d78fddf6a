// The race level's time limit and the continue offer's countdown on the real scene.
#include <string>

#include "race_fixture.h"

namespace sl::game::testing {
namespace {

const std::string kTimer = "Race/Hud/Primary/TimeBar/Timer";

TEST(TimerLabel, MinutesAreFlooredAndSecondsKeepTheSign) {
  struct Case {
    float value;
    const char* label;
  };
  for (const Case& c : {Case{89, "01:29"}, Case{5, "00:05"}, Case{0, "00:00"}, Case{-1, "-01:-01"},
                        Case{-61, "-02:-01"}, Case{600, "10:00"}}) {
    const float minutes = std::floor(c.value / 60), seconds = std::fmod(c.value, 60.0f);
    EXPECT_EQ(minutesSecondsLabel(minutes, seconds), c.label) << c.value;
  }
}

// The label shows plain seconds before the first tick, minutes and seconds after it.
TEST(LevelTimer, FirstThePlainAllowanceThenMinutesAndSeconds) {
  RaceRun r({.level = 1});
  TimeScript* t = r.gsh().levelTimer();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->mm_ss);
  r.frames(1);
  EXPECT_EQ(r.label(kTimer), "75");
  // The clock waits for the race: the loading screen, the countdown and START ENGINE are free.
  r.engine->runFor(3.5);
  ASSERT_FALSE(r.gsh().raceStarted());
  r.engine->runFor(5.0);
  EXPECT_EQ(r.label(kTimer), "75");
  EXPECT_FLOAT_EQ(t->TimerVal, 75);
  // Even an allowance of 0 waits for the start.
  t->TimerVal = 0;
  r.engine->runFor(1.0);
  EXPECT_FALSE(r.shown("Race/Hud/TimeOffer"));
  t->TimerVal = 75;
  r.gsh().StartEngine();
  r.engine->runFor(1.05);
  EXPECT_EQ(r.label(kTimer), "01:14");
  EXPECT_FLOAT_EQ(t->TimerVal, 74);
}

TEST(LevelTimer, TheLabelTurnsRedBelowTwentyAndStaysRed) {
  struct Case {
    float start;
    bool stop;
    float after2s;
    bool red;
  };
  const Case cases[] = {
      {22, false, 20, false},
      {21, false, 19, true},
      {10, true, 10, true},  // stopped: no count, still red
      {40, true, 40, false},
  };
  for (const Case& c : cases) {
    RaceRun r;
    TimeScript* t = r.gsh().levelTimer();
    t->TimerVal = c.start;
    t->Stop = c.stop;
    const std::string before = r.label(kTimer);
    r.engine->runFor(2.05);
    EXPECT_FLOAT_EQ(t->TimerVal, c.after2s) << c.start;
    Text* label = t->TimerText.get();
    EXPECT_EQ(label->color.g == 0 && label->color.r == 1, c.red) << c.start;
    if (c.stop) {
      EXPECT_EQ(r.label(kTimer), before) << "a stopped timer leaves its label";
    }
  }
}

// The count stops at zero, whatever the allowance (a fraction, or below zero), and the expiry
// check at most half a second after the tick that reached it opens the offer.
TEST(LevelTimer, CountsDownToZeroNeverBelowAndExpiresThere) {
  struct Case {
    float start;
    double within;
    bool offer;
  };
  for (const Case& c :
       {Case{0, 0.6, true}, Case{2, 2.6, true}, Case{2, 1.4, false}, Case{1.5f, 2.6, true}, Case{-3, 1.6, true}}) {
    RaceRun r;
    r.startRace();
    TimeScript* t = r.gsh().levelTimer();
    t->TimerVal = c.start;
    r.engine->runFor(c.within);
    EXPECT_EQ(r.shown("Race/Hud/TimeOffer"), c.offer) << c.start;
    EXPECT_GE(t->TimerVal, c.offer ? 0.0f : 1.0f) << c.start;
    EXPECT_EQ(r.label(kTimer).find('-'), std::string::npos) << r.label(kTimer);
    if (c.offer) {
      EXPECT_TRUE(r.gsh().timeoverToFail);
      EXPECT_TRUE(r.playerBody()->isKinematic) << "the offer holds the bike";
    }
  }
}

// The extra-time continue adds 70 s, whitens the label and lets the bike go.
TEST(LevelTimer, TheExtraTimeContinueAddsSeventySeconds) {
  RaceRun r;
  r.startRace();
  TimeScript* t = r.gsh().levelTimer();
  t->TimerVal = 1;
  r.engine->runFor(2.0);
  ASSERT_TRUE(r.shown("Race/Hud/TimeOffer"));
  const float at = t->TimerVal;
  r.gsh().RespawnAfterReward_Time();
  EXPECT_FLOAT_EQ(t->TimerVal, at + 70);
  EXPECT_FALSE(r.shown("Race/Hud/TimeOffer"));
  EXPECT_FALSE(r.playerBody()->isKinematic);
  EXPECT_FLOAT_EQ(t->TimerText->color.g, 1.0f);
  EXPECT_TRUE(r.shown("Race/Hud/Primary/Controls"));
}

// The time limit runs on through the finish sequence: an expiry there opens the offer and the
// complete dialog still follows.
TEST(LevelTimer, RunsThroughTheFinishSequence) {
  RaceRun r;
  r.startRace();
  r.gsh().levelTimer()->TimerVal = 3;
  r.enter(*r.levelChild("FinishLine")->getComponent<FinishLineScript>(), r.playerBodyObject());
  r.engine->runFor(4.5);
  EXPECT_TRUE(r.shown("Race/Hud/TimeOffer"));
  r.engine->runFor(4.0);
  EXPECT_TRUE(r.shown("Race/Hud/Complete"));
}

// The offer countdown blinks, fails the race when it runs out (and leaves the screen to the fail
// dialog), and a second showing goes on from where the first one stopped.
TEST(OfferTimer, BlinksRunsOutAndIsNotReset) {
  RaceRun r;
  r.startRace();
  Object* offer = r.find("Race/Hud/HitOffer");
  RewardTimer* t = r.find("Race/Hud/HitOffer/Seconds")->getComponent<RewardTimer>();
  ASSERT_NE(t, nullptr);
  const float full = t->TimerVal;
  offer->setActive(true);
  Text* label = t->TimerText.get();
  r.engine->runFor(0.3);
  EXPECT_TRUE(label->enabled());
  r.engine->runFor(0.5);
  EXPECT_FALSE(label->enabled()) << "first change 0.5 s after it is shown";
  r.engine->runFor(0.5);
  EXPECT_TRUE(label->enabled());
  r.engine->runFor(1.0);
  EXPECT_FLOAT_EQ(t->TimerVal, full - 2);
  offer->setActive(false);
  r.engine->runFor(3.0);
  offer->setActive(true);
  r.engine->runFor(0.1);
  EXPECT_FLOAT_EQ(t->TimerVal, full - 2) << "shown again it goes on from its last value";
  r.engine->runFor(full);
  EXPECT_TRUE(t->Stop);
  EXPECT_TRUE(r.shown("Race/Hud/Fail"));
  EXPECT_TRUE(r.shown("Race/Hud/Fail/Card/HitReason"));
  // The run-out countdown takes its offer off the screen: the fail dialog is not left under it.
  EXPECT_FALSE(r.shown("Race/Hud/HitOffer"));
}

}  // namespace
}  // namespace sl::game::testing
