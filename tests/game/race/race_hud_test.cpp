// What the race screen shows in each mode, on the real gameplay scene: one row per widget, its
// visibility in the two-racer race and in the single-player race at each stage of a race. The
// stunt flow's screens and the bike's own stunt score never show in a race.
#include <array>
#include <string>

#include "race_fixture.h"

namespace sl::game::testing {
namespace {

// Stages of a race, in the order a player meets them.
enum Stage { Countdown, StartLine, Driving, AfterContinue, kStages };
const char* const kStageNames[kStages] = {"countdown", "start line", "driving", "after the hit continue"};

struct WidgetRow {
  const char* widget;  // a path in the scene, or "bike:NAME" for a child of the player's bike,
                       // or "level:NAME" for a child of the level being raced
  // One letter per stage: Y shown, N hidden, - the stage does not happen in that mode.
  const char* twoRacers;
  const char* singlePlayer;
};

const WidgetRow kRows[] = {
    {"Race/Hud/Primary/Health", "YYY-", "YYYY"},
    {"Race/Hud/Primary/Distance", "YYY-", "NNNN"},
    {"Race/Hud/Primary/Distance/EnemyIcon", "YYY-", "NNNN"},
    {"Race/Hud/Primary/TimeBar", "NNN-", "YYYY"},
    {"Race/Hud/Primary/Portrait", "YYY-", "YYYY"},
    {"Race/Hud/Primary/CountDown", "YNN-", "YNNN"},
    {"Race/Hud/Primary/EngineButton", "NNN-", "NYNN"},
    {"Race/Hud/Primary/Controls", "NYY-", "NNYY"},
    {"Race/Hud/Primary/Gp1/PauseButton", "YYY-", "YYYY"},
    {"Race/Hud/Primary/Gp2/CameraButton", "YYY-", "YYYY"},
    {"Race/Hud/Primary/Gp3/ArrowButton", "YYY-", "YYYY"},
    {"Race/Hud/Primary/Gp3/TiltButton", "NNN-", "NNNN"},
    {"Race/Hud/Primary/Gp3/SteeringButton", "NNN-", "NNNN"},
    {"level:Opponent/Body/Health", "NNN-", "YYYY"},
    {"Race/Hud/Loading", "NNN-", "NNNN"},
    {"Race/Hud/Objective", "NNN-", "NNNN"},
    {"Race/Hud/HitOffer", "NNN-", "NNNN"},
    {"Race/Hud/Complete", "NNN-", "NNNN"},
    {"Race/Hud/Fail", "NNN-", "NNNN"},
    // The stunt flow: its screen, its riding callouts, and the score the bike carries for it.
    {"Hud", "NNN-", "NNNN"},
    {"Callouts", "NNN-", "NNNN"},
    {"bike:Hud", "NNN-", "NNNN"},
    // The dialogs' keyboard focus ring stays away while riding.
    {"Race/Focus/Ring", "NNN-", "NNNN"},
};

bool visible(RaceRun& r, const std::string& widget) {
  const auto under = [](Object* root, const std::string& name) {
    Object* o = root ? root->transform().find(name) : nullptr;
    return o && o->activeInHierarchy();
  };
  if (widget.rfind("bike:", 0) == 0) return under(r.player(), widget.substr(5));
  if (widget.rfind("level:", 0) == 0) return under(&r.level().object(), widget.substr(6));
  return r.shown(widget);
}

// Takes the race to the next stage.
void advance(RaceRun& r, Stage to) {
  switch (to) {
    case Countdown: r.seconds(1.5); break;
    case StartLine: r.seconds(1.8); break;
    case Driving:
      if (!r.gsh().raceStarted()) r.gsh().StartEngine();
      r.key(Key::Up, true);
      r.seconds(1.0);
      break;
    case AfterContinue:
      // The rider's body strikes something: the bike is wrecked, the offer taken, and the
      // rider rides on a fresh bike.
      Motorcycle_Controller::crash = true;
      r.engine->runFor(2.5);
      r.gsh().RewardedVideoComplete();
      r.seconds(0.5);
      break;
    case kStages: break;
  }
}

TEST(RaceHud, EachModeShowsItsOwnWidgetsAtEachStage) {
  for (int mode : {kModeRace, kModeRaceLevels}) {
    RaceRun r({.mode = mode, .level = 4});
    for (int s = 0; s < kStages; ++s) {
      const Stage stage = static_cast<Stage>(s);
      const bool happens = (mode == kModeRace ? kRows[0].twoRacers : kRows[0].singlePlayer)[s] != '-';
      if (!happens) continue;
      Object* bikeBefore = r.player();
      advance(r, stage);
      // The continue's rows are about the fresh bike the rider was put on.
      if (stage == AfterContinue) {
        EXPECT_NE(r.player(), bikeBefore);
      }
      for (const WidgetRow& row : kRows) {
        const char want = (mode == kModeRace ? row.twoRacers : row.singlePlayer)[s];
        ASSERT_NE(want, '-') << row.widget;
        EXPECT_EQ(visible(r, row.widget), want == 'Y')
            << row.widget << (mode == kModeRace ? ", two-racer race, " : ", single-player race, ") << kStageNames[s];
      }
    }
  }
}

}  // namespace
}  // namespace sl::game::testing

// A level that opens with its objective (a cut-scene wait) instead of the countdown: the
// objective shows after 4 s, and its OK starts the countdown, so the race can begin.
namespace sl::game::testing {
namespace {

TEST(RaceObjective, TheObjectiveComesFirstAndItsOkStartsTheCountdown) {
  for (int mode : {kModeRace, kModeRaceLevels}) {
    const char* where = mode == kModeRace ? "two-racer race" : "single-player race";
    RaceRun r({.mode = mode, .level = 4, .cutScene = true});
    r.seconds(3.5);
    EXPECT_FALSE(r.shown("Race/Hud/Primary/CountDown")) << where;
    EXPECT_FALSE(r.shown("Race/Hud/Objective")) << where;
    r.seconds(0.7);
    ASSERT_TRUE(r.shown("Race/Hud/Objective")) << where;
    EXPECT_EQ(r.label("Race/Hud/Objective/Card/Text"), r.level().objectiveText) << where;
    EXPECT_FALSE(r.level().objectiveText.empty()) << where;
    EXPECT_FALSE(r.gsh().raceStarted()) << where;

    r.gsh().Ok_dailoug_pressed();
    r.frames(2);
    EXPECT_FALSE(r.shown("Race/Hud/Objective")) << where;
    EXPECT_TRUE(r.shown("Race/Hud/Primary/CountDown")) << where;
    EXPECT_FALSE(r.shown("Race/Hud/Primary/Gp1")) << where << ": the buttons rest for 2 s";
    r.seconds(3.2);
    EXPECT_TRUE(r.shown("Race/Hud/Primary/Gp1")) << where;
    EXPECT_FALSE(r.shown("Race/Hud/Primary/CountDown")) << where;
    if (mode == kModeRace) {
      EXPECT_TRUE(r.gsh().raceStarted()) << where;
      EXPECT_TRUE(r.shown("Race/Hud/Primary/Controls")) << where;
    } else {
      EXPECT_TRUE(r.shown("Race/Hud/Primary/EngineButton")) << where;
    }
    // A second OK (a secondary objective read later) does not run the countdown again.
    r.gsh().showSecondaryObjectives(0);
    r.gsh().Ok_dailoug_pressed();
    r.frames(2);
    EXPECT_FALSE(r.shown("Race/Hud/Primary/CountDown")) << where;
  }
}

}  // namespace
}  // namespace sl::game::testing

// Keyboard and pad reach every race dialog's buttons: the first key shows the focus ring, the
// arrows move it, Enter (or the pad's A) presses. While riding, the arrows are the bike's.
namespace sl::game::testing {
namespace {

enum class Open { Pause, PauseByP, PauseByPadStart, HitOffer, HitOfferKeysHeld, Fail, Complete, Objective };

struct DialogKeysCase {
  const char* name;
  Open open;
  int moves;            // Right (+) or Left (-) presses after the ring shows on the main action
  const char* dialog;   // what is on the screen
  const char* pressed;  // the button the ring is on when Enter goes down
};

const DialogKeysCase kDialogKeys[] = {
    {"ResumeFromPause", Open::Pause, 0, "Race/Hud/Pause", "Race/Hud/Pause/Card/Resume"},
    {"HomeFromPause", Open::Pause, -2, "Race/Hud/Pause", "Race/Hud/Pause/Card/Home"},
    {"PauseByP", Open::PauseByP, 0, "Race/Hud/Pause", "Race/Hud/Pause/Card/Resume"},
    {"PauseByPadStart", Open::PauseByPadStart, 0, "Race/Hud/Pause", "Race/Hud/Pause/Card/Resume"},
    {"ContinueAfterAWreck", Open::HitOffer, 0, "Race/Hud/HitOffer", "Race/Hud/HitOffer/Card/Yes"},
    {"DeclineAfterAWreck", Open::HitOffer, -1, "Race/Hud/HitOffer", "Race/Hud/HitOffer/Card/No"},
    {"ContinueWithTheGasStillHeld", Open::HitOfferKeysHeld, 0, "Race/Hud/HitOffer", "Race/Hud/HitOffer/Card/Yes"},
    {"RestartAfterAFail", Open::Fail, 0, "Race/Hud/Fail", "Race/Hud/Fail/Card/Restart"},
    {"NextAfterACompletion", Open::Complete, 0, "Race/Hud/Complete", "Race/Hud/Complete/Card/Next"},
    {"CloseTheObjective", Open::Objective, 0, "Race/Hud/Objective", "Race/Hud/Objective/Card/Ok"},
};

void pad(RaceRun& r, int button, bool down) {
  r.engine->input().raw().gamepad[static_cast<std::size_t>(button)] = down;
}

TEST(RaceDialogKeys, ArrowsAndEnterPressADialogsButtons) {
  for (const DialogKeysCase& c : kDialogKeys) {
    RaceRun r({.mode = kModeRaceLevels, .level = 4});
    r.startRace();
    // Riding with the arrows shows no ring.
    r.tapKey(Key::Right);
    r.tapKey(Key::Return);
    EXPECT_FALSE(r.shown("Race/Focus/Ring")) << c.name;
    switch (c.open) {
      case Open::Pause: r.tapKey(Key::Escape); break;
      case Open::PauseByP: r.tapKey(Key::P); break;
      case Open::PauseByPadStart:
        pad(r, Gameplay_Script_Handler::kPadStart, true);
        r.frames(1);
        pad(r, Gameplay_Script_Handler::kPadStart, false);
        r.frames(1);
        break;
      case Open::HitOffer:
      case Open::HitOfferKeysHeld:
        r.key(Key::Up, true);
        r.key(Key::Left, true);
        Motorcycle_Controller::crash = true;
        r.engine->runFor(2.5);
        if (c.open == Open::HitOfferKeysHeld) {
          // The gas and the lean still held from the ride do not wake the ring...
          EXPECT_FALSE(r.shown("Race/Focus/Ring")) << c.name;
        }
        r.key(Key::Up, false);
        r.key(Key::Left, false);
        break;
      case Open::Fail: r.gsh().level_fail_dailoug(); break;
      case Open::Complete:
        r.gsh().level_complete_dailoug();
        r.frames(15);
        break;
      case Open::Objective: r.gsh().showPrimaryObjectives(); break;
    }
    r.frames(2);
    ASSERT_TRUE(r.shown(c.dialog)) << c.name;
    Object* target = r.find(c.pressed);
    ASSERT_NE(target, nullptr) << c.name;
    bool clicked = false;
    target->getComponent<Button>()->addClickListener([&] { clicked = true; });

    r.tapKey(Key::Down);  // the first key only shows where the ring is
    EXPECT_TRUE(r.shown("Race/Focus/Ring")) << c.name;
    EXPECT_TRUE(r.shown(c.dialog)) << c.name;
    for (int i = 0; i < std::abs(c.moves); ++i) r.tapKey(c.moves > 0 ? Key::Right : Key::Left);
    EXPECT_FALSE(clicked) << c.name;
    r.tapKey(Key::Return);
    EXPECT_TRUE(clicked) << c.name << ": Enter pressed " << c.pressed;
  }
}

}  // namespace
}  // namespace sl::game::testing

// Giving up on a continue offer, or letting its countdown run out, leaves the fail dialog
// alone on the screen with the reason that fits.
namespace sl::game::testing {
namespace {

TEST(RaceOffers, GivingUpOrRunningOutLeavesTheFailDialogAlone) {
  struct Case {
    const char* name;
    bool timeOver;  // the extra-time offer, else the hit offer
    bool giveUp;    // GIVE UP pressed, else the countdown runs out
    const char* reason;
  };
  const Case cases[] = {
      {"HitOfferGivenUp", false, true, "HitReason"},
      {"HitOfferRunOut", false, false, "HitReason"},
      {"TimeOfferGivenUp", true, true, "TimeOverReason"},
      {"TimeOfferRunOut", true, false, "TimeOverReason"},
  };
  for (const Case& c : cases) {
    RaceRun r({.mode = kModeRaceLevels, .level = 2});
    r.startRace();
    const std::string offer = c.timeOver ? "Race/Hud/TimeOffer" : "Race/Hud/HitOffer";
    if (c.timeOver) {
      r.gsh().levelTimer()->TimerVal = 1;
    } else {
      Motorcycle_Controller::crash = true;
    }
    r.engine->runFor(2.5);
    ASSERT_TRUE(r.shown(offer)) << c.name;
    if (c.giveUp)
      r.find(offer + "/Card/No")->getComponent<Button>()->click();
    else
      r.seconds(10);  // frames of real time: the result freeze stops game time
    r.frames(2);
    EXPECT_TRUE(r.shown("Race/Hud/Fail")) << c.name;
    EXPECT_TRUE(r.shown(std::string("Race/Hud/Fail/Card/") + c.reason)) << c.name;
    EXPECT_FALSE(r.shown("Race/Hud/HitOffer")) << c.name;
    EXPECT_FALSE(r.shown("Race/Hud/TimeOffer")) << c.name;
  }
}

}  // namespace
}  // namespace sl::game::testing
