// The pause of both levels, on the real gameplay scene in each mode, by the pause key or by the
// window losing its focus: the level goes quiet at once, time and the held keys stand still once
// the dialog is in, and resuming, restarting and leaving all let time run again at the player's
// own volume.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/physics/rigid_body.h"
#include "game/race/race_fixture.h"
#include "game/riding/ride_pause.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game::testing {
namespace {

constexpr float kMaster = 0.35f;

struct Level {
  const char* name;
  int mode;
  std::function<void()> pause, resume, restart, home;
};

GameplayManger& stunt() { return *GameplayManger::inst.get(); }
Gameplay_Script_Handler& race() { return *Gameplay_Script_Handler::gsh.get(); }

float speed() {
  Motorcycle_Controller* b = Motorcycle_Controller::inst.get();
  return b && b->body ? b->body->velocity().x : -1000.0f;
}
float listener(RaceRun& r) { return r.engine->system<AudioSystem>().listenerVolume(); }

// Under way with the gas held: past the countdown (and the race's engine start).
void rideOff(RaceRun& r) {
  if (r.start.mode == kModeStunt)
    r.seconds(3.5);
  else
    r.startRace();
  r.key(Key::Up, true);
  r.seconds(1.5);
}

TEST(RidePause, PauseFreezesTheRideAndEveryWayOnLetsItGoAtThePlayersVolume) {
  using GM = GameplayManger;
  using GSH = Gameplay_Script_Handler;
  const Level levels[] = {
      {"stunt level", kModeStunt, [] { stunt().pause_game_play(); }, [] { stunt().resume_game_play(); },
       [] { stunt().restart_game_play(); }, [] { stunt().home(); }},
      {"race level", kModeRaceLevels, [] { race().pause_game_play(); }, [] { race().resume_game_play(); },
       [] { race().restart_game_play(); }, [] { race().home(); }},
      {"two-racer race", kModeRace, [] { race().pause_game_play(); }, [] { race().resume_game_play(); },
       [] { race().restart_game_play(); }, [] { race().home(); }},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(l.name);
    RaceRun r({.mode = l.mode});
    r.settings().setFloat("savedVolume", kMaster);
    SoundManager_Script::restorePlayerVolume(*r.engine);
    rideOff(r);
    ASSERT_GT(speed(), 1.0f) << "the gas drives the bike";

    // Paused: quiet at once; once the dialog is in, the gas held on moves nothing.
    l.pause();
    EXPECT_FLOAT_EQ(listener(r), 0.0f);
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f) << "time runs while the dialog comes in";
    r.seconds(0.4);
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
    r.seconds(0.2);
    EXPECT_FLOAT_EQ(r.timeScale(), RidePause::kFrozenTimeScale);
    const float frozenAt = speed();
    const Vec3 frozenWhere = Motorcycle_Controller::inst->body->position();
    r.seconds(2);
    EXPECT_NEAR(speed(), frozenAt, 0.01f);
    EXPECT_LT((Motorcycle_Controller::inst->body->position() - frozenWhere).length(), 0.01f);
    EXPECT_FLOAT_EQ(listener(r), 0.0f);

    // Resumed: time, the player's volume and the gas are back.
    l.resume();
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(listener(r), kMaster);
    const float resumedAt = speed();
    r.seconds(0.5);
    EXPECT_GT(speed(), resumedAt + 0.3f) << "the gas drives again";

    // A pause ended within the dialog's wait never freezes the ride behind it.
    l.pause();
    r.seconds(0.2);
    l.resume();
    r.seconds(1);
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
    // Nor does its wait cut short the wait of a pause that follows it.
    l.pause();
    r.seconds(0.2);
    l.resume();
    r.seconds(0.1);
    l.pause();
    r.seconds(0.3);
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f) << "the second pause's dialog is still coming in";
    r.seconds(0.3);
    EXPECT_FLOAT_EQ(r.timeScale(), RidePause::kFrozenTimeScale);
    l.resume();

    // Restarted from the pause: the level starts again in normal time, at the player's volume.
    l.pause();
    r.seconds(1);
    l.restart();
    r.frames(3);
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(listener(r), kMaster);
    if (l.mode == kModeStunt)
      EXPECT_EQ(stunt().phase(), GM::Phase::Starting);
    else
      EXPECT_EQ(race().phase(), GSH::Phase::Starting);
    rideOff(r);
    EXPECT_GT(speed(), 1.0f) << "the restarted level rides";

    // The window losing its focus pauses the ride as the pause key does; resuming goes on.
    r.seconds(0.5);
    r.engine->input().releaseAll();
    r.frames(2);
    EXPECT_FLOAT_EQ(listener(r), 0.0f) << "a focus loss pauses";
    r.seconds(1);
    EXPECT_FLOAT_EQ(r.timeScale(), RidePause::kFrozenTimeScale);
    l.resume();
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(listener(r), kMaster);
    r.key(Key::Up, true);  // the focus loss let go of every key

    // Left from the pause: the menu runs in normal time at the player's volume.
    l.pause();
    r.seconds(1);
    l.home();
    r.frames(3);
    EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(listener(r), kMaster);
    EXPECT_NE(r.find("Canvas"), nullptr) << "the menu";
    r.key(Key::Up, false);
  }
}

}  // namespace
}  // namespace sl::game::testing
