// The stunt level flow on the real "Level1": start-up, countdown, complete, fail, pause, the
// ways out, the riding buttons and the keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/physics/physics.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/menu_focus.h"
#include "game/riding/callouts.h"
#include "game/riding/checkpoint.h"
#include "game/stunt/stunt_flow.h"
#include "stunt_fixture.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using Phase = GameplayManger::Phase;

// Takes the zero-based index the code works with and builds the one-based, two-digit object path:
// index 0 gives "Levels/Level_01" and index 11 gives "Levels/Level_12". The buffer holds any int,
// since the prefix is 13 characters and a number adds at most 11.
std::string levelPath(int index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Levels/Level_%02d", index + 1);
  return buf;
}

// --- start-up ---

TEST(StuntStartUp, TheChosenLevelAndBikeAloneAreActiveAndTheBikeStandsOnTheSpawn) {
  struct Case {
    // Empty means that no "Selected Level" is stored at all, which is a different case from a
    // stored number that names no level.
    std::optional<int> selected;
    int vehicle;
    // The two expectations count differently: the level in play is zero-based, the stored value
    // one-based. A stored 3 therefore plays index 2 and stays 3, while a stored 99 plays index 0
    // and is rewritten to 1.
    int expectLevel;  // index
    int expectStored;
  };
  const Case cases[] = {
      {1, 0, 0, 1},
      {3, 2, 2, 3},
      {2, 4, 1, 2},
      // A missing or out-of-range "Selected Level" plays level 1, and the store then says 1.
      {std::nullopt, 1, 0, 1},
      {0, 0, 0, 1},
      {-4, 3, 0, 1},
      {99, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("selected " + (c.selected ? std::to_string(*c.selected) : std::string("none")) + ", bike " +
                 std::to_string(c.vehicle));
    StuntRun run({c.selected, c.vehicle});
    GameplayManger& m = run.manager();
    // The cases select up to level 3, so with fewer levels that selection would fall back to level
    // 1 and the expectations below would mislead.
    ASSERT_GE(m.levelCount(), 3);
    EXPECT_EQ(GameConstant::level_no, c.expectLevel);
    // The default of -100 matches no expected value, so a start-up that stores nothing fails here
    // instead of passing by accident.
    EXPECT_EQ(run.settings().getInt("Selected Level", -100), c.expectStored);
    // Walks every level, not just the chosen one, so a second level left active beside the right
    // one is caught too. The bikes are checked the same way two lines down.
    for (int i = 0; i < m.levelCount(); ++i) EXPECT_EQ(run.shown(levelPath(i)), i == c.expectLevel) << i;
    EXPECT_TRUE(run.shown(levelPath(c.expectLevel) + "/Spawn"));
    for (int b = 0; b < 5; ++b) EXPECT_EQ(run.shown("Bike_" + std::to_string(b)), b == c.vehicle) << b;
    Motorcycle_Controller& bike = run.bike();
    EXPECT_EQ(&bike.object(), run.find("Bike_" + std::to_string(c.vehicle)));
    const Vec3 spawn = run.find(levelPath(c.expectLevel) + "/Spawn")->transform().position();
    const Vec3 at = bike.object().transform().position();
    EXPECT_NEAR(at.x, spawn.x, 1e-3);
    EXPECT_NEAR(at.y, spawn.y, 1e-3);
    EXPECT_EQ(m.rb.get(), bike.body.get()) << "the held body is the active bike's";
    EXPECT_EQ(run.label("Hud/LevelLabel"), "LEVEL " + std::to_string(c.expectLevel + 1));
    // Stops the case when there is no sound manager, because the next two checks dereference it.
    ASSERT_NE(run.sound(), nullptr);
    EXPECT_TRUE(run.channelPlays(SoundManager_Script::kMusic, run.sound()->gpSound)) << "the gameplay music";
    EXPECT_FLOAT_EQ(run.sound()->channel(SoundManager_Script::kMusic)->volume, SoundManager_Script::kMusicStartVolume);
  }
}

// The start-up test above walks Bike_0 to Bike_4, so 9 names no bike. The fallback mirrors the one
// for levels: an unusable number gives the first entry, not an empty scene.
TEST(StuntStartUp, ABikeNumberBeyondTheGarageRidesTheFirstBike) {
  StuntRun run({1, 9});
  EXPECT_TRUE(run.shown("Bike_0"));
  EXPECT_EQ(&run.bike().object(), run.find("Bike_0"));
}

TEST(StuntStartUp, TheCountdownCountsUpWhileTheBikeIsHeldAndLetsGoAtFourSeconds) {
  StuntRun run;
  RigidBody& body = *run.bike().body;
  const float startX = body.position().x;
  run.manager().accerate();  // gas held from the start: only the hold keeps the bike in place
  struct Sample {
    double at;
    const char* label;
    bool held;
  };
  // The first four samples fall a tenth of a second after a label is due. The fifth, at 3.9 s,
  // sits just before the release, so "Go" is shown for most of a second while the bike is still
  // held.
  const Sample samples[] = {{0.1, "1", true}, {1.1, "2", true}, {2.1, "3", true}, {3.1, "Go", true}, {3.9, "Go", true}};
  const double start = run.engine->time().time;
  for (const Sample& s : samples) {
    // Advances only by what is still missing up to the sample's time, measured from the start.
    // Going from 0.1 to 1.1 runs about 1.0 s, and rounding to whole frames does not add up over
    // the samples.
    run.seconds(s.at - (run.engine->time().time - start));
    SCOPED_TRACE(s.at);
    EXPECT_EQ(run.label("Hud/CountDown"), s.label);
    EXPECT_TRUE(run.shown("Hud/CountDown"));
    EXPECT_EQ(body.isKinematic, s.held);
    EXPECT_NEAR(body.position().x, startX, 0.01);
    EXPECT_EQ(run.manager().phase(), Phase::Starting);
  }
  // Brings the level to about 4.2 s, just past the release at four. Other tests run 4.2 s at their
  // start for the same reason: the phase is then Riding and the body is free.
  run.seconds(0.3);
  EXPECT_FALSE(run.shown("Hud/CountDown"));
  EXPECT_FALSE(body.isKinematic);
  EXPECT_EQ(run.manager().phase(), Phase::Riding);
  run.seconds(2.0);
  EXPECT_GT(body.position().x, startX + 1.0) << "free after the countdown, the gas moves the bike";
}

// --- complete ---

TEST(StuntComplete, CreditsXpUnlocksOnlyFromTheHighestLevelShowsTheRidesScoreAndFreezesAfterTwoSeconds) {
  struct Case {
    int selected, unlocked, expectUnlocked;
    // Level 1 gives 350 + 1,150 + 400 = 1,900. The part for the first finish grows with the level:
    // 440 for level 2 and 480 for level 3.
    int xpAfter;  // from 350: the level's first finish and, a ride this short, all four medals (1,150)
  };
  // A level is unlocked only when the finished one is the highest open: 1 of 1 opens 2 and 3 of 3
  // opens 4, while 2 of 3 and 1 of 3 leave the count at 3.
  const Case cases[] = {{1, 1, 2, 1900}, {2, 3, 3, 1940}, {3, 3, 4, 1980}, {1, 3, 3, 1900}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.selected) + " of " + std::to_string(c.unlocked) + " unlocked");
    StuntRun run({c.selected, 0, true, c.unlocked});
    run.settings().setInt("XP", 350);
    run.settings().setInt("sc", 1250);
    // The ride's score and the stored total are set to different values, so the dialog's label
    // shows which of the two it was filled from.
    Motorcycle_Controller::score = 100;  // this ride's; "sc" is the total of every ride
    run.seconds(4.2);
    log::clear();
    // Requests and vibrations are compared with counts taken just before the call, so whatever
    // start-up has already added does not matter.
    const int adsBefore = run.interstitialRequests();
    const int vibrationsBefore = run.engine->system<DeviceServices>().vibrations();
    run.manager().level_complete_dailoug();

    EXPECT_EQ(run.settings().getInt("XP"), c.xpAfter);
    EXPECT_EQ(run.settings().getInt("Levels Unlocked"), c.expectUnlocked);
    EXPECT_TRUE(run.shown("Hud/LevelComplete"));
    EXPECT_EQ(run.label("Hud/LevelComplete/Card/Score"), "100");
    EXPECT_EQ(run.settings().getInt("sc"), 1250) << "the stored total stays";
    EXPECT_EQ(run.label("Hud/LevelComplete/Card/LevelName"), "LEVEL " + std::to_string(c.selected));
    // NEXT is offered only while a higher level exists. The selected number is one-based, so the
    // last level equals levelCount() and hides the button.
    EXPECT_EQ(run.shown("Hud/LevelComplete/Card/Next"), c.selected < run.manager().levelCount());
    EXPECT_TRUE(run.bike().body->isKinematic);
    EXPECT_TRUE(run.channelPlays(SoundManager_Script::kResult, run.sound()->levelComplete));
    EXPECT_FALSE(run.sound()->channel(SoundManager_Script::kMusic)->isPlaying());
    EXPECT_EQ(run.engine->system<DeviceServices>().vibrations(), vibrationsBefore + 1);
    EXPECT_TRUE(BodyTrigger::finish) << "the ride counts as finished";
    ASSERT_NE(Callouts::inst.get(), nullptr);
    EXPECT_TRUE(Callouts::inst->showing());
    EXPECT_EQ(Callouts::inst->kind(), CalloutKind::Finish);
    EXPECT_EQ(Callouts::inst->words(), "FINISH");

    // 1.9 s and then 0.2 s more put the checks on either side of the two-second mark. The dialog,
    // credits and sound come at once; the freeze, the hidden bike and the interstitial request
    // must wait until the mark has passed.
    run.seconds(1.9);
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
    EXPECT_TRUE(run.shown("Bike_0"));
    EXPECT_EQ(run.interstitialRequests(), adsBefore);
    run.seconds(0.2);
    EXPECT_FLOAT_EQ(run.timeScale(), GameplayManger::kFrozenTimeScale);
    EXPECT_FALSE(run.shown("Bike_0"));
    EXPECT_EQ(run.interstitialRequests(), adsBefore + 1);
    EXPECT_EQ(run.manager().phase(), Phase::Completed);
    // A second call (another part of the rider crossing the line) changes nothing more.
    run.manager().level_complete_dailoug();
    EXPECT_EQ(run.settings().getInt("XP"), c.xpAfter);
    EXPECT_EQ(run.settings().getInt("Levels Unlocked"), c.expectUnlocked);
  }
}

TEST(StuntComplete, CompletingDuringTheCountdownKeepsTheBikeHeld) {
  StuntRun run;
  run.seconds(1.0);
  run.manager().level_complete_dailoug();
  // 1.0 + 3.5 = 4.5 s in all, beyond the four seconds at which an undisturbed countdown lets the
  // bike go. Completing has to win over that release.
  run.seconds(3.5);
  ASSERT_NE(run.manager().ActiveBikE_Controller.get(), nullptr);
  EXPECT_TRUE(run.manager().rb->isKinematic);
}

TEST(StuntComplete, TheBikesOwnFinishPromptStaysQuietBehindTheDialog) {
  StuntRun run;
  run.seconds(4.2);
  // The rider's body reaches the finish volume, then the finish line calls the manager.
  Object* finish = run.engine->findWithTag("ss");
  ASSERT_NE(finish, nullptr);
  // The contact is made by hand and passed straight to the trigger's handler, so the finish is
  // reported without riding the whole level to it.
  Contact c;
  c.otherObject = finish;
  BodyTrigger* torso = run.find("Bike_0/Rider/Torso/Trigger")->getComponent<BodyTrigger>();
  torso->onTriggerEnter(c);
  // The win text would be hidden anyway if the finish had not been recorded, so the check on it
  // below means something only once this flag is set.
  ASSERT_TRUE(BodyTrigger::finish);
  run.manager().level_complete_dailoug();
  run.frames(1);
  EXPECT_FALSE(run.shown("Bike_0/Hud/WinText"));
  // Pressed while the finish flag is still set, which is the state in which the bike's own prompt
  // could answer the key.
  run.tapKey(Key::Space);
  run.frames(1);
  EXPECT_EQ(run.engine->activeSceneName(), "Level1") << "space on the dialog loads no other scene";
  EXPECT_TRUE(run.shown("Hud/LevelComplete"));
  EXPECT_TRUE(BodyTrigger::finish) << "the finish stays recorded for whoever asks";
}

// --- fail ---

TEST(StuntFail, ShowsTheRidesScoreOpensTheDialogAfterOneSecondAndFreezesAfterTwoWithOrWithoutSound) {
  // The second pass has no sound manager, so the fail flow must run to its end with a null one.
  // That is why the sound checks below are guarded.
  for (bool withServices : {true, false}) {
    SCOPED_TRACE(withServices ? "the game's way in" : "Level1 opened directly, no sound manager");
    StuntRun run({1, 0, withServices});
    ASSERT_EQ(run.sound() != nullptr, withServices);
    run.settings().setInt("sc", 400);
    run.seconds(4.2);
    Motorcycle_Controller::score = 250;
    // A copy of the whole store, taken after the test's own write to "sc" and before the fail.
    // Comparing everything at the end also catches a write to a key this test does not name.
    const auto before = run.settings().all();
    log::clear();
    const int vibrationsBefore = run.engine->system<DeviceServices>().vibrations();
    run.manager().level_fail_dailoug();
    EXPECT_EQ(run.label("Hud/LevelFail/Card/Score"), "250");
    EXPECT_EQ(run.engine->system<DeviceServices>().vibrations(), vibrationsBefore + 1);
    if (withServices) {
      EXPECT_TRUE(run.channelPlays(SoundManager_Script::kResult, run.sound()->levelFail));
      EXPECT_FALSE(run.sound()->channel(SoundManager_Script::kMusic)->isPlaying());
    }
    // The score label is already filled, but the dialog stays closed for the first second. The
    // checks at 0.9 s and 1.1 s bracket its opening, and the last one, at about 2.1 s, lies past
    // the freeze.
    EXPECT_FALSE(run.shown("Hud/LevelFail"));
    run.seconds(0.9);
    EXPECT_FALSE(run.shown("Hud/LevelFail"));
    EXPECT_TRUE(run.shown("Bike_0"));
    run.seconds(0.2);
    EXPECT_TRUE(run.shown("Hud/LevelFail"));
    // The bike is hidden together with the dialog, while time still runs at full speed. In the
    // complete flow it goes only at the freeze.
    EXPECT_FALSE(run.shown("Bike_0"));
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
    run.seconds(1.0);
    EXPECT_FLOAT_EQ(run.timeScale(), GameplayManger::kFrozenTimeScale);
    EXPECT_EQ(run.settings().all(), before) << "failing changes no stored value";
    // The way out works frozen or not.
    run.manager().restart_game_play();
    run.frames(1);
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
    EXPECT_FALSE(run.shown("Hud/LevelFail"));
    EXPECT_TRUE(run.shown("Bike_0"));
  }
}

// The other fail tests call level_fail_dailoug() themselves. Here the crash enters through the
// rider's trigger, so the path from the contact to the manager's phase is covered as well.
TEST(StuntFail, ARealCrashOfTheRiderStartsTheFailFlow) {
  StuntRun run;
  run.seconds(4.2);
  // The rider's head meets the ground: the level hears of the crash as the bike lets him go.
  Object* head = run.find("Bike_0/Rider/Head/Trigger");
  ASSERT_NE(head, nullptr);
  Contact c;
  c.otherObject = run.engine->findWithTag("Ground");
  ASSERT_NE(c.otherObject, nullptr);
  head->getComponent<BodyTrigger>()->onTriggerEnter(c);
  run.frames(1);
  EXPECT_EQ(run.manager().phase(), Phase::Failed);
  run.seconds(1.1);
  EXPECT_TRUE(run.shown("Hud/LevelFail"));
}

TEST(StuntFail, ARespawnAtACheckpointBeforeTheDialogRidesOnWithTheChosenBike) {
  StuntRun run({1, 3});
  run.seconds(4.2);
  run.frames(1);
  // Sets the passed checkpoint directly instead of riding to it; the C key below goes back to this
  // point.
  Checkpoint::lastPoint = run.find(levelPath(0) + "/Checkpoint1")->ref();
  run.manager().level_fail_dailoug();
  Motorcycle_Controller::crash = true;
  run.frames(2);  // the bike lets the rider go
  // Only a few frames have passed since the fail call, so the respawn comes well inside the second
  // before the dialog opens.
  run.tapKey(Key::C);
  run.frames(1);
  // Fetched after the respawn on purpose: the crashed bike is gone by now, and a reference taken
  // earlier would dangle.
  Motorcycle_Controller& fresh = run.bike();
  EXPECT_FALSE(run.find("Bike_3")) << "the crashed bike removed itself";
  // Runs past the moment at which the fail dialog would have opened. The pending fail must have
  // been dropped by the respawn, or the dialog and the freeze would hit the new ride.
  run.seconds(1.5);
  EXPECT_FALSE(run.shown("Hud/LevelFail"));
  EXPECT_EQ(run.manager().phase(), Phase::Riding);
  EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
  // The respawn template carries the chosen bike's number, here 3, so the player does not come
  // back on the default bike.
  EXPECT_EQ(Checkpoint::moto.path, "templates/bike_3.json");
  // The riding buttons drive the new bike.
  run.manager().accerate();
  EXPECT_TRUE(fresh.accelerate);
  // The manager holds the body separately from the controller. Both must move to the new bike, or
  // a later hold would act on a body that no longer exists.
  EXPECT_EQ(run.manager().rb.get(), fresh.body.get());
}

// --- pause ---

TEST(StuntPause, PauseSilencesAndFreezesResumeRestoresThePlayersVolumeEvenInsideTheFirstHalfSecond) {
  struct Case {
    double resumeAfter;
    // Also decides whether an interstitial is requested, since the request comes with the freeze
    // and not with the pause itself.
    bool frozeBeforeResume;
  };
  // The freeze follows the pause by half a second. 0.2 and 0.45 resume before it, the second only
  // just, and 1.0 resumes a game already frozen.
  const Case cases[] = {{0.2, false}, {0.45, false}, {1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("resume after " + std::to_string(c.resumeAfter) + " s");
    StuntRun run;
    // 0.3 is neither silence nor full volume, so a resume that simply sets the listener to 1 is
    // told apart from one that restores the player's setting.
    run.sound()->set_AudioListinerVolume(0.3f);  // the saved master volume is lower
    run.settings().setFloat("savedVolume", 0.3f);
    run.seconds(4.2);
    const int adsBefore = run.interstitialRequests();
    run.manager().pause_game_play();
    EXPECT_TRUE(run.shown("Hud/Pause"));
    EXPECT_FLOAT_EQ(run.listener(), 0.0f);
    EXPECT_FALSE(run.sound()->channel(SoundManager_Script::kMusic)->isPlaying());
    EXPECT_EQ(run.manager().phase(), Phase::Paused);
    run.seconds(c.resumeAfter);
    EXPECT_EQ(run.timeScale() < 0.01f, c.frozeBeforeResume);
    run.manager().resume_game_play();
    EXPECT_FALSE(run.shown("Hud/Pause"));
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(run.listener(), 0.3f) << "back to the player's volume, not to full";
    EXPECT_TRUE(run.channelPlays(SoundManager_Script::kMusic, run.sound()->gpSound));
    // Long after the pause routine's wait the game still runs.
    run.seconds(1.5);
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
    EXPECT_FALSE(run.shown("Hud/Pause"));
    EXPECT_EQ(run.manager().phase(), Phase::Riding);
    EXPECT_EQ(run.interstitialRequests(), adsBefore + (c.frozeBeforeResume ? 1 : 0));
  }
}

TEST(StuntPause, PausingDuringTheCountdownResumesIntoIt) {
  StuntRun run;
  run.seconds(1.2);
  run.manager().pause_game_play();
  run.seconds(1.0);
  run.manager().resume_game_play();
  // Resuming returns to the phase that was interrupted. Going to Riding here would skip the rest
  // of the countdown.
  EXPECT_EQ(run.manager().phase(), Phase::Starting);
  EXPECT_TRUE(run.manager().rb->isKinematic);
  // 1.2 s before the pause and 3.5 s after it make 4.7 s, enough for the four-second countdown
  // even when none of the paused time counts.
  run.seconds(3.5);
  EXPECT_EQ(run.manager().phase(), Phase::Riding);
  EXPECT_FALSE(run.manager().rb->isKinematic);
}

TEST(StuntPause, KeysAndPadPauseResumeAndRestart) {
  struct Case {
    const char* name;
    std::function<void(StuntRun&)> press;
  };
  const Case pauses[] = {
      {"Escape", [](StuntRun& r) { r.tapKey(Key::Escape); }},
      {"P", [](StuntRun& r) { r.tapKey(Key::P); }},
      {"pad start", [](StuntRun& r) { r.tapPad(GameplayManger::kPadStart); }},
  };
  for (const Case& c : pauses) {
    SCOPED_TRACE(c.name);
    StuntRun run;
    run.seconds(4.2);
    c.press(run);
    EXPECT_EQ(run.manager().phase(), Phase::Paused);
    EXPECT_TRUE(run.shown("Hud/Pause"));
    // Longer than the half second to the freeze, so the second press of the same key arrives in a
    // frozen game and must still be read.
    run.seconds(1.0);
    c.press(run);
    EXPECT_EQ(run.manager().phase(), Phase::Riding);
    EXPECT_FALSE(run.shown("Hud/Pause"));
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
  }
  const Case restarts[] = {
      {"R", [](StuntRun& r) { r.tapKey(Key::R); }},
      {"pad back", [](StuntRun& r) { r.tapPad(GameplayManger::kPadBack); }},
  };
  for (const Case& c : restarts) {
    SCOPED_TRACE(c.name);
    StuntRun run({2});
    run.seconds(4.2);
    run.manager().level_fail_dailoug();
    // Past the two seconds after which a fail freezes the game, so the restart is pressed with the
    // dialog up and time stopped.
    run.seconds(2.5);
    // A Ref turns false when its object is destroyed, so it tells afterwards whether the manager
    // survived the restart. A raw pointer could not.
    const Ref<GameplayManger> before = GameplayManger::inst;
    c.press(run);
    run.frames(1);
    EXPECT_TRUE(before) << "the level starts again in place: the scene and its manager stay";
    EXPECT_EQ(run.manager().restarts(), 1);
    EXPECT_FALSE(run.shown("Hud/LevelFail"));
    EXPECT_EQ(run.manager().phase(), Phase::Starting);
    EXPECT_EQ(GameConstant::level_no, 1);
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
  }
}

// The end dialogs answer the keyboard like every screen: the ring starts on the dialog's main
// choice, the arrows move it, Enter presses what it is on, and Escape goes home.
TEST(StuntDialogKeys, ArrowsMoveTheFocusEnterPressesItAndEscapeGoesHome) {
  struct Case {
    const char* name;
    int level;
    bool complete;
    const char* first;  // the button focused as the dialog opens
  };
  // Level 12 is the last one, so NEXT is hidden there and the focus starts on RESTART. The run is
  // made with 12 levels unlocked, which leaves the level's position as the only difference.
  const Case cases[] = {
      {"complete", 3, true, "Hud/LevelComplete/Card/Next"},
      {"complete on the last level", 12, true, "Hud/LevelComplete/Card/Restart"},
      {"crash, no checkpoint", 3, false, "Hud/LevelFail/Card/Restart"},
  };
  for (bool escape : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (escape ? ", Escape" : ", arrows to HOME and Enter"));
      StuntRun run({c.level, 0, true, 12});
      run.seconds(4.2);
      if (c.complete)
        run.manager().level_complete_dailoug();
      else
        run.manager().level_fail_dailoug();
      // Past the one second a crash dialog takes to open, and short of the two seconds to the
      // freeze.
      run.seconds(1.2);
      const std::string dialog = c.complete ? "Hud/LevelComplete" : "Hud/LevelFail";
      ASSERT_TRUE(run.shown(dialog));
      if (c.level == 12) {
        EXPECT_FALSE(run.shown("Hud/LevelComplete/Card/Next")) << "no level after the last";
      }
      auto* focus = run.engine->findComponent<MenuFocus>();
      ASSERT_NE(focus, nullptr);
      ASSERT_NE(focus->focused(), nullptr);
      EXPECT_EQ(focus->focused()->object().path(), c.first);
      if (escape) {
        run.tapKey(Key::Escape);
      } else {
        run.tapKey(Key::Left);  // the first key shows the ring where it is
        EXPECT_TRUE(focus->ringVisible());
        EXPECT_EQ(focus->focused()->object().path(), c.first) << "the first key only shows the ring";
        // The same three presses have to end on HOME both with NEXT shown and with it hidden.
        for (int i = 0; i < 3; ++i) run.tapKey(Key::Left);
        ASSERT_EQ(focus->focused()->object().path(), dialog + "/Card/Home");
        run.tapKey(Key::Right);
        EXPECT_NE(focus->focused()->object().path(), dialog + "/Card/Home") << "and back right";
        // Right has just moved the ring off HOME, so it is brought back before Return, which
        // presses whatever has the focus.
        run.tapKey(Key::Left);
        run.tapKey(Key::Return);
      }
      run.frames(2);
      EXPECT_EQ(run.engine->activeSceneName(), "Main_Menu");
      EXPECT_TRUE(GameConstant::isHomeScreen);
    }
  }
}

// Enter on the complete dialog does what its hint says: the next level, or after the last one,
// where there is no next level, a restart of the same level.
TEST(StuntComplete, EnterDoesWhatTheHintSays) {
  struct Case {
    int level;
    const char* hintHas;
    int selectedAfter;
  };
  // From level 3, Enter stores 4 and loads it. From level 12 the stored selection stays 12, and
  // only the new attempt shows that the key did something.
  const Case cases[] = {{3, "Enter: next level", 4}, {12, "Enter or R: restart", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    StuntRun run({c.level, 0, true, 12});
    run.seconds(4.2);
    run.manager().level_complete_dailoug();
    run.seconds(1.2);
    // Read before Enter is pressed, because the key starts a new attempt and takes the dialog
    // away.
    const std::string hint = run.label("Hud/LevelComplete/Card/Hint");
    EXPECT_NE(hint.find(c.hintHas), std::string::npos) << hint;
    if (c.level == 12) {
      EXPECT_EQ(hint.find("next"), std::string::npos) << hint;
    }
    run.tapKey(Key::Return);
    run.frames(2);
    EXPECT_EQ(run.settings().getInt("Selected Level"), c.selectedAfter);
    EXPECT_EQ(run.manager().phase(), Phase::Starting) << "a new attempt loads";
  }
}

// The hints say the keys the player rides with, also after rebinding them.
TEST(StuntPause, ThePauseAndCrashHintsNameTheKeysAsBound) {
  struct Case {
    const char* name;
    bool rebound;
    const char* pauseNote;
    const char* failHint;
  };
  const Case cases[] = {
      {"defaults", false, "Arrows or WASD ride  \u00b7  C: last checkpoint",
       "C or Enter: continue from checkpoint  \u00b7  R: restart  \u00b7  Esc: home"},
      {"rebound", true, "I gas, K brake, J/L lean  \u00b7  Q: last checkpoint",
       "Q or Enter: continue from checkpoint  \u00b7  R: restart  \u00b7  Esc: home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StuntRun run;
    // The bindings are saved when the level has already started, so a hint text fixed at start-up
    // would still name the default keys.
    if (c.rebound) {
      ControlBindings b;
      // The order is gas, brake, the two leans and the checkpoint key, as the expected note spells
      // out. P is not among them and still pauses below.
      b.keys = {Key::I, Key::K, Key::J, Key::L, Key::Q};
      b.save(run.settings());
    }
    run.seconds(4.2);
    run.tapKey(Key::P);
    ASSERT_TRUE(run.shown("Hud/Pause"));
    EXPECT_EQ(run.label("Hud/Pause/Card/Note"), c.pauseNote);
    // Resumes first, so that the fail starts from a running ride and not from behind the pause
    // dialog.
    run.tapKey(Key::P);
    // Both expected hints offer to continue from a checkpoint, so one has to be passed before the
    // crash.
    Checkpoint::lastPoint = run.find(levelPath(0) + "/Checkpoint1")->ref();
    run.manager().level_fail_dailoug();
    run.seconds(1.2);
    EXPECT_EQ(run.label("Hud/LevelFail/Card/Hint"), c.failHint);
  }
}

// Switching to another window pauses the ride (the window's focus loss lets go of every key);
// behind a dialog, or paused already, nothing changes.
TEST(StuntPause, LosingTheWindowsFocusPausesTheRide) {
  struct Case {
    const char* when;
    double at;  // seconds into the level
    bool failFirst;
    Phase after;
  };
  const Case cases[] = {{"in the countdown", 1.0, false, Phase::Paused},
                        {"riding", 4.5, false, Phase::Paused},
                        {"behind the crash dialog", 4.5, true, Phase::Failed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    StuntRun run;
    run.seconds(c.at);
    if (c.failFirst) {
      run.manager().level_fail_dailoug();
      run.seconds(1.2);
    }
    // Stands in for the window's focus loss: no key is pressed here, and the pause has to follow
    // from the release alone.
    run.engine->input().releaseAll();
    run.frames(2);
    EXPECT_EQ(run.manager().phase(), c.after);
    // Checks both directions: the pause dialog is up in the two paused cases and must not appear
    // on top of the crash dialog.
    EXPECT_EQ(run.shown("Hud/Pause"), c.after == Phase::Paused);
  }
  // Back in the window, the player resumes as from any pause.
  StuntRun run;
  run.seconds(4.5);
  run.engine->input().releaseAll();
  run.frames(2);
  run.tapKey(Key::Escape);
  EXPECT_EQ(run.manager().phase(), Phase::Riding);
}

// --- leaving ---

TEST(StuntLeave, EveryWayOutRunsAtNormalSpeedIntoTheRightSceneAndLevel) {
  struct Case {
    const char* name;
    std::function<void(GameplayManger&)> press;
    std::string scene;
    int levelAfter;  // index played after the load; -1: not the gameplay scene
    bool homeFlags;
  };
  // The run plays level 2, index 1. Both restarts therefore give index 1 and next gives 2, while
  // leve1 takes the zero-based index directly.
  const Case cases[] = {
      {"home", [](GameplayManger& m) { m.home(); }, "Main_Menu", -1, true},
      {"restart", [](GameplayManger& m) { m.restart(); }, "Level1", 1, false},
      {"restart_game_play", [](GameplayManger& m) { m.restart_game_play(); }, "Level1", 1, false},
      {"leve1(2)", [](GameplayManger& m) { m.leve1(2); }, "Level1", 2, false},
      {"leve1(0)", [](GameplayManger& m) { m.leve1(0); }, "Level1", 0, false},
      {"next", [](GameplayManger& m) { m.next_level(); }, "Level1", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StuntRun run({2});
    // Starts as true so that the difference shows: home() must clear it, while the ways that stay
    // in the gameplay scene leave it set.
    GameConstant::isModeScreen = true;
    run.seconds(4.2);
    run.manager().level_complete_dailoug();
    run.seconds(2.5);
    // Every way out is to be tried from a frozen game. Without this check, the normal speed
    // expected afterwards would prove nothing.
    ASSERT_LT(run.timeScale(), 0.01f);
    run.manager().pause_game_play();  // ignored behind an end dialog
    EXPECT_FALSE(run.shown("Hud/Pause"));
    SoundManager_Script* sm = run.sound();
    c.press(run.manager());
    run.frames(2);
    EXPECT_EQ(run.engine->activeSceneName(), c.scene);
    EXPECT_FLOAT_EQ(run.timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(run.listener(), 1.0f);
    EXPECT_EQ(run.sound(), sm) << "the sound manager outlives the load";
    EXPECT_EQ(GameConstant::isHomeScreen, c.homeFlags);
    EXPECT_EQ(GameConstant::isModeScreen, !c.homeFlags);
    if (c.levelAfter >= 0) {
      EXPECT_EQ(GameConstant::level_no, c.levelAfter);
      EXPECT_TRUE(run.shown(levelPath(c.levelAfter)));
      EXPECT_EQ(run.manager().phase(), Phase::Starting);
    } else {
      // The manager goes away with its scene, and the static reference must read as null in the
      // menu instead of pointing at the old object.
      EXPECT_EQ(GameplayManger::inst.get(), nullptr);
    }
  }
}

TEST(StuntLeave, HomeAndAdsAskForTheirInterstitials) {
  StuntRun run;
  run.seconds(4.2);
  // Counts the recorded requests that match both the format and the ad unit. Each match adds 1,
  // since the whole condition is evaluated before the addition.
  auto countFor = [&](const std::string& id) {
    int n = 0;
    for (auto& r : run.ads->requests()) n += r.format == AdFormat::Interstitial && r.adUnitId == id;
    return n;
  };
  ASSERT_FALSE(MediationSettings::interOnModeSelection.empty());
  run.manager().ads();
  run.frames(2);
  EXPECT_EQ(countFor(MediationSettings::interOnModeSelection), 1);
  run.manager().home();
  // Read with no frame in between, so the request has to be made inside the call itself and not
  // wait for the scene change.
  EXPECT_EQ(countFor(MediationSettings::interOnSelectionAdUnitId), 1);
}

// --- riding buttons ---

TEST(StuntRidingButtons, PressAndReleaseSetTheActiveBikesFlags) {
  using Op = void (GameplayManger::*)();
  struct Flags {
    bool accelerate, brake, left, right, leftORright;
    // Compares all five flags at once, so a button that sets its own flag and disturbs another one
    // fails as well.
    bool operator==(const Flags&) const = default;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    Flags expect;
  };
  const Case cases[] = {
      {"gas", {&GameplayManger::accerate}, {true, false, false, false, false}},
      {"gas let go", {&GameplayManger::accerate, &GameplayManger::deaccerate}, {false, false, false, false, false}},
      {"brake", {&GameplayManger::brakec}, {false, true, false, false, false}},
      {"brake let go", {&GameplayManger::brakec, &GameplayManger::braked}, {false, false, false, false, false}},
      {"lean back", {&GameplayManger::leftmove}, {false, false, true, false, true}},
      {"lean back let go",
       {&GameplayManger::leftmove, &GameplayManger::leftdmove},
       {false, false, false, false, false}},
      {"lean forward", {&GameplayManger::rightmove}, {false, false, false, true, true}},
      {"lean forward let go",
       {&GameplayManger::rightmove, &GameplayManger::rightdmove},
       {false, false, false, false, false}},
      // Letting go of one lean clears the lean even with the other held.
      {"both leans, one let go",
       {&GameplayManger::leftmove, &GameplayManger::rightmove, &GameplayManger::rightdmove},
       {false, false, true, false, false}},
  };
  StuntRun run({1, 2});
  // Still inside the countdown: the buttons set the flags even while the body is held.
  run.seconds(0.1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motorcycle_Controller& b = run.bike();
    // All cases share one run, so the flags are cleared first, or a gas press from one case would
    // leak into the next.
    b.accelerate = b.brake = b.left = b.right = b.leftORright = false;
    for (Op op : c.ops) (run.manager().*op)();
    EXPECT_EQ((Flags{b.accelerate, b.brake, b.left, b.right, b.leftORright}), c.expect);
  }
}

TEST(StuntRidingButtons, TheTouchButtonsStayHiddenUntilAFingerTouchesAndStayShownAfterAReload) {
  StuntRun run;
  EXPECT_FALSE(run.shown("Hud/Controls"));
  // A mouse click is no touch screen.
  run.engine->input().raw().mouse[0] = true;
  run.frames(2);
  run.engine->input().raw().mouse[0] = false;
  run.frames(2);
  EXPECT_FALSE(run.shown("Hud/Controls"));
  Touch t;
  t.id = 1;
  t.phase = TouchPhase::Began;
  t.x = 640;
  t.y = 500;
  run.engine->input().raw().touches = {t};
  run.frames(1);
  // The finger is lifted after a single frame, and the buttons must stay. The touch only reveals
  // them; it does not have to last.
  run.engine->input().raw().touches.clear();
  run.frames(1);
  EXPECT_TRUE(run.shown("Hud/Controls"));
  run.manager().restart_game_play();
  run.frames(2);
  EXPECT_TRUE(run.shown("Hud/Controls"));
}

TEST(StuntRidingButtons, TheScreenButtonsAreBoundToTheManagersOperations) {
  StuntRun run;
  struct Case {
    std::string path;
    std::string onPress, onRelease, onClick;
  };
  const Case cases[] = {
      {"Hud/Controls/Gas", "accerate", "deaccerate", ""},
      {"Hud/Controls/Brake", "brakec", "braked", ""},
      {"Hud/Controls/LeanBack", "leftmove", "leftdmove", ""},
      {"Hud/Controls/LeanForward", "rightmove", "rightdmove", ""},
      {"Hud/PauseButton", "", "", "pause_game_play"},
      {"Hud/Pause/Card/Resume", "", "", "resume_game_play"},
      {"Hud/Pause/Card/Restart", "", "", "restart_game_play"},
      {"Hud/Pause/Card/Home", "", "", "home"},
      {"Hud/LevelComplete/Card/Next", "", "", "next_level"},
      {"Hud/LevelComplete/Card/Restart", "", "", "restart_game_play"},
      {"Hud/LevelComplete/Card/Home", "", "", "home"},
      {"Hud/LevelFail/Card/Restart", "", "", "restart_game_play"},
      {"Hud/LevelFail/Card/Home", "", "", "home"},
  };
  // Reduces an event to the name of the operation it calls, but only if it has exactly one call
  // and that call goes to this manager. The bracketed texts match no expected name, so a failure
  // also tells what kind of wrong binding it is. An unbound event gives an empty name.
  auto opOf = [&](const Event& e) -> std::string {
    if (e.calls.size() != 1) return e.calls.empty() ? "" : "<several>";
    const EventCall& call = e.calls[0];
    if (call.target.get() != &run.manager().object() || call.component != "GameplayManger") return "<elsewhere>";
    return call.op;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Object* o = run.find(c.path);
    ASSERT_NE(o, nullptr);
    Button* b = o->getComponent<Button>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(opOf(b->onPress), c.onPress);
    EXPECT_EQ(opOf(b->onRelease), c.onRelease);
    EXPECT_EQ(opOf(b->onClick), c.onClick);
  }
}

// --- small rules ---

TEST(StuntRules, OnlyANumberNamingALevelIsPlayedAsIs) {
  struct Case {
    int selected, count, expect;
  };
  // The upper bound is inclusive: 12 of 12 and 3 of 3 are played as they are. 13 of 12, 5 of 3, 0
  // and -1 all become level 1 and are not clamped to the nearest level.
  const Case cases[] = {{1, 12, 1}, {12, 12, 12}, {13, 12, 1}, {0, 12, 1}, {-1, 12, 1}, {5, 3, 1}, {3, 3, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(playableLevel(c.selected, c.count), c.expect) << c.selected << " of " << c.count;
}

}  // namespace
}  // namespace sl::game
