// A crash and a finish in the real gameplay scene reach the manager of the level played, and
// once: the stunt manager in a stunt level, the race manager in a race level and in the
// two-racer race. The scene's other manager sleeps and hears nothing; once the level is left
// nobody is listening.
#include <gtest/gtest.h>

#include <string>

#include "game/race/race_fixture.h"
#include "game/riding/body_trigger.h"
#include "game/riding/ride_events.h"
#include "game/stunt/gameplay_manger.h"
#include "game/stunt/obstacles/level_triggers.h"

namespace sl::game::testing {
namespace {

// Counts what the level is told, beside its manager.
class EventCount : public Component {
 public:
  void onEnable() override {
    crashes_ = RideEvents::Crashes::subscribe(*this, [this](const RiderCrashed& e) {
      ++crashes;
      crashedBike = e.bike;
    });
    finishes_ = RideEvents::Finishes::subscribe(*this, [this](const RiderFinished&) { ++finishes; });
  }
  void onDisable() override {
    crashes_.reset();
    finishes_.reset();
  }
  int crashes = 0, finishes = 0;
  Motorcycle_Controller* crashedBike = nullptr;

 private:
  RideSubscription crashes_, finishes_;
};

Contact touchBy(Object* o) {
  Contact c;
  c.otherObject = o;
  return c;
}

const char* modeName(int mode) {
  return mode == kModeStunt ? "stunt level" : mode == kModeRace ? "two-racer race" : "race level";
}

// The level under way: past the countdown, the race's engine started, some speed.
EventCount& ride(RaceRun& r, int mode) {
  if (mode == kModeStunt) {
    r.seconds(3.5);
  } else {
    r.startRace();
  }
  r.key(Key::Up, true);
  r.seconds(1);
  return *r.engine->createObject("EventCount")->addComponent<EventCount>();
}

bool stuntWoke() { return GameplayManger::inst && GameplayManger::inst->phase() != GameplayManger::Phase::Starting; }
bool raceWoke() {
  Gameplay_Script_Handler* g = Gameplay_Script_Handler::gsh.get();
  return g && g->phase() != Gameplay_Script_Handler::Phase::Starting;
}

TEST(LevelEvents, ACrashReachesTheManagerOfTheLevelPlayedOnce) {
  for (int mode : {kModeStunt, kModeRaceLevels, kModeRace}) {
    SCOPED_TRACE(modeName(mode));
    RaceRun r({.mode = mode});
    EventCount& count = ride(r, mode);
    EXPECT_EQ(RideEvents::Crashes::listenerCount(), 2) << "the level's manager and the counter, no one else";
    Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
    ASSERT_NE(bike, nullptr);
    auto triggers = bike->object().getComponentsInChildren<BodyTrigger>();
    ASSERT_GE(triggers.size(), 2u);
    // The rider's head hits an obstacle, then his arm: one crash.
    triggers[0]->onTriggerEnter(touchBy(&count.object()));
    triggers[1]->onTriggerEnter(touchBy(&count.object()));
    r.seconds(3);
    EXPECT_EQ(count.crashes, 1);
    EXPECT_EQ(count.crashedBike, bike);
    EXPECT_EQ(count.finishes, 0);
    if (mode == kModeStunt) {
      EXPECT_EQ(GameplayManger::inst->phase(), GameplayManger::Phase::Failed);
      EXPECT_TRUE(r.shown("Hud/LevelFail")) << "the stunt level's fail dialog";
      EXPECT_FALSE(raceWoke());
    } else {
      using Phase = Gameplay_Script_Handler::Phase;
      EXPECT_EQ(r.gsh().phase(), mode == kModeRaceLevels ? Phase::HitOffer : Phase::Failed);
      EXPECT_FALSE(stuntWoke());
    }
    // Left for the menu: nobody hears a crash any more.
    r.engine->loadSceneNow("Main_Menu");
    r.frames(2);
    EXPECT_EQ(RideEvents::Crashes::raise({}), 0);
    EXPECT_EQ(RideEvents::Finishes::raise({}), 0);
  }
}

TEST(LevelEvents, TheStuntFinishReachesItsManagerOnceWhicheverPartGetsThereFirst) {
  for (bool riderFirst : {false, true}) {
    SCOPED_TRACE(riderFirst ? "the rider's body first" : "the bike's body first");
    RaceRun r({.mode = kModeStunt});
    r.settings().setInt("XP", 0);
    EventCount& count = ride(r, kModeStunt);
    Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
    ASSERT_NE(bike, nullptr);
    finish_line* line = GameplayManger::inst->level[0]->getComponentInChildren<finish_line>();
    ASSERT_NE(line, nullptr);
    auto bikeReaches = [&] { line->onTriggerEnter(touchBy(&bike->body->object())); };
    auto riderReaches = [&] {
      for (BodyTrigger* t : bike->object().getComponentsInChildren<BodyTrigger>())
        t->onTriggerEnter(touchBy(&line->object()));
    };
    if (riderFirst) {
      riderReaches();
      bikeReaches();
    } else {
      bikeReaches();
      riderReaches();
    }
    r.seconds(3);
    EXPECT_EQ(count.finishes, 1);
    EXPECT_EQ(count.crashes, 0) << "the finish contact is no crash";
    EXPECT_EQ(GameplayManger::inst->phase(), GameplayManger::Phase::Completed);
    // Level 1's first finish (400) and, this quick, all four of its medals (1,150), once.
    EXPECT_EQ(r.settings().getInt("XP", 0), 1550) << "the finish is paid once";
    EXPECT_FALSE(raceWoke());
  }
}

TEST(LevelEvents, TheRaceFinishReachesTheRaceManagerForThePlayerOnly) {
  for (int mode : {kModeRaceLevels, kModeRace}) {
    SCOPED_TRACE(modeName(mode));
    RaceRun r({.mode = mode});
    EventCount& count = ride(r, mode);
    auto* line = r.levelChild("FinishLine")->getComponent<FinishLineScript>();
    ASSERT_NE(line, nullptr);
    r.enter(*line, r.playerBodyObject());
    EXPECT_EQ(count.finishes, 1);
    EXPECT_TRUE(r.gsh().playerCrossedLine);
    r.enter(*line, r.opponentBody());
    EXPECT_EQ(count.finishes, 1) << "the opponent's finish is no ride event";
    // A fall past the line is no wreck: the race completes.
    Motorcycle_Controller::crash = true;
    r.seconds(9);
    EXPECT_EQ(count.crashes, 1);
    EXPECT_TRUE(r.shown("Race/Hud/Complete"));
    EXPECT_FALSE(r.shown("Race/Hud/HitOffer"));
    EXPECT_FALSE(stuntWoke());
  }
}

}  // namespace
}  // namespace sl::game::testing
