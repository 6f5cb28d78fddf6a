// The race screen's flow on the real scene: what each result pays, the offers and their videos,
// the start line, the keys over the dialogs and the way on to the next race level.
#include <climits>
#include <string>

#include "game/services/ads_plugin.h"
#include "game/state/economy.h"
#include "race_fixture.h"

namespace sl::game::testing {
namespace {

using GSH = Gameplay_Script_Handler;
const std::string kHud = "Race/Hud";

void click(RaceRun& r, const std::string& path) {
  Object* o = r.find(path);
  ASSERT_NE(o, nullptr) << path;
  ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on the screen";
  o->getComponent<Button>()->click();
}

// The house video plays for a few real seconds; frames of 20 ms until it has gone.
void watchThrough(RaceRun& r) {
  for (int i = 0; i < 500 && r.gsh().videoPending(); ++i) r.frames(1);
  r.frames(2);
}

void wreck(RaceRun& r) {
  PlayerHit* hit = r.player()->getComponentInChildren<PlayerHit>();
  ASSERT_NE(hit, nullptr);
  for (int i = 0; i < 20 && r.gsh().healthFiller->fillAmount() > 0; ++i) {
    Object* car = r.engine->createObject("Car" + std::to_string(i));
    car->tag = "TrafficCar";
    hit->vehicleContact(car);
  }
}

// Every race result pays what it is worth, also when the rate-us dialog comes first, and every
// button of that dialog closes it onto the result panel.
TEST(RaceReward, EachRaceLevelPaysItsResultWhateverDialogFollows) {
  struct Case {
    int mode, level;
    bool first;          // the two-racer race: the rank
    const char* rateUs;  // the rate-us button pressed, or none
  };
  const Case cases[] = {
      {kModeRaceLevels, 1, true, nullptr}, {kModeRaceLevels, 2, true, nullptr}, {kModeRaceLevels, 3, true, "Rate"},
      {kModeRaceLevels, 4, true, nullptr}, {kModeRaceLevels, 5, true, nullptr}, {kModeRaceLevels, 6, true, "NotNow"},
      {kModeRaceLevels, 7, true, nullptr}, {kModeRaceLevels, 8, true, nullptr}, {kModeRaceLevels, 9, true, "DontLike"},
      {kModeRace, 1, true, nullptr},       {kModeRace, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
    RaceRun r({.mode = c.mode, .level = c.level, .levelsUnlocked = c.level, .ratedByUser = 0});
    // A fresh store: the level's first win.
    const int reward = c.mode == kModeRace ? (c.first ? economy::kTwoPlayerWin : economy::kTwoPlayerSecond)
                                           : economy::raceWinPay(c.level, true);
    r.settings().setInt("XP", 1000);
    r.startRace();
    if (c.mode == kModeRace) {
      r.gsh().rank_first = c.first;
      r.gsh().level_complete_dailoug_Multiple();
    } else {
      r.gsh().level_complete_dailoug();
    }
    // Paid the moment the result is in, before any count or dialog.
    EXPECT_EQ(r.settings().getInt("XP"), 1000 + reward);
    EXPECT_EQ(r.shown(kHud + "/RateUs"), c.rateUs != nullptr);
    if (c.rateUs) {
      EXPECT_FALSE(r.shown(kHud + "/Complete"));
      click(r, kHud + "/RateUs/Card/" + c.rateUs);
      EXPECT_FALSE(r.shown(kHud + "/RateUs")) << c.rateUs << " leaves the dialog up";
      EXPECT_EQ(r.settings().getInt("RatedByUser"), std::string(c.rateUs) == "Rate" ? 1 : 0);
    }
    EXPECT_TRUE(r.shown(kHud + "/Complete"));
    EXPECT_EQ(r.shown(kHud + "/Complete/Card/DoubleXp"), c.mode != kModeRace);
    r.frames(15);
    EXPECT_EQ(r.label(kHud + "/Complete/Card/Xp"), "   " + std::to_string(1000 + reward));
    EXPECT_EQ(r.settings().getInt("XP"), 1000 + reward) << "the count only shows what was paid";
  }
}

// DOUBLE XP plays a video and pays the result once more, once: further presses pay nothing.
TEST(RaceReward, DoubleXpPaysOncePerResult) {
  for (bool withAds : {true, false}) {
    SCOPED_TRACE(withAds ? "with the video service" : "without one");
    RaceRun r({.level = 1, .withSound = withAds});
    ASSERT_EQ(AdsPlugin::get() != nullptr, withAds);
    r.settings().setInt("XP", 0);
    r.startRace();
    r.gsh().level_complete_dailoug();
    r.frames(15);
    const int win = economy::raceWinPay(1, true);
    ASSERT_EQ(r.settings().getInt("XP"), win);
    Button* twice = r.find(kHud + "/Complete/Card/DoubleXp")->getComponent<Button>();
    twice->click();
    twice->click();  // a second press while the video plays
    watchThrough(r);
    r.frames(15);
    EXPECT_EQ(r.settings().getInt("XP"), 2 * win);
    EXPECT_EQ(r.label(kHud + "/Complete/Card/Xp"), "   " + std::to_string(2 * win));
    EXPECT_FALSE(r.shown(kHud + "/Complete/Card/DoubleXp"));
    for (int i = 0; i < 3; ++i) {
      twice->click();
      r.gsh().AfterReward_DoubleXP();
      watchThrough(r);
    }
    EXPECT_EQ(r.settings().getInt("XP"), 2 * win);
  }
}

// One press on an offer's CONTINUE plays the video (asked for when the race began) and its end
// continues the race; one offer of each kind a race: the second wreck or time-out loses it.
TEST(RaceOffers, OnePressContinuesAndEachKindIsOfferedOnce) {
  struct Case {
    bool timeOver;
    const char* offer;
    const char* reason;
  };
  for (const Case& c : {Case{false, "HitOffer", "HitReason"}, Case{true, "TimeOffer", "TimeOverReason"}}) {
    SCOPED_TRACE(c.offer);
    RaceRun r({.level = 2});
    r.startRace();
    auto expire = [&] {
      if (c.timeOver)
        r.gsh().levelTimer()->TimerVal = 1;
      else
        wreck(r);
      r.engine->runFor(2.5);
    };
    expire();
    ASSERT_TRUE(r.shown(kHud + "/" + c.offer));
    RewardTimer* countdown = r.find(kHud + "/" + c.offer + "/Seconds")->getComponent<RewardTimer>();
    const float left = countdown->TimerVal;
    click(r, kHud + "/" + c.offer + "/Card/Yes");
    ASSERT_TRUE(r.gsh().videoPending()) << "one press plays the video";
    watchThrough(r);
    EXPECT_GE(countdown->TimerVal, left - 1) << "the offer's countdown waited for the video";
    EXPECT_FALSE(r.shown(kHud + "/" + c.offer));
    EXPECT_FALSE(r.shown(kHud + "/Fail"));
    EXPECT_EQ(r.gsh().phase(), GSH::Phase::Racing);
    EXPECT_TRUE(r.shown(kHud + "/Primary/Controls"));

    r.engine->runFor(1.0);
    expire();
    EXPECT_FALSE(r.shown(kHud + "/HitOffer"));
    EXPECT_FALSE(r.shown(kHud + "/TimeOffer"));
    EXPECT_TRUE(r.shown(kHud + "/Fail"));
    EXPECT_TRUE(r.shown(kHud + "/Fail/Card/" + std::string(c.reason)));
  }
}

// Each scene switch skips only its own offer.
TEST(RaceOffers, EachSwitchSkipsOnlyItsOwnOffer) {
  struct Case {
    bool skipHit, skipTime, timeOver;
    const char* expected;  // what shows 2.5 s after the event
  };
  const Case cases[] = {
      {true, false, false, "Fail/Card/HitReason"},
      {true, false, true, "TimeOffer"},
      {false, true, false, "HitOffer"},
      {false, true, true, "Fail/Card/TimeOverReason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    RaceRun r({.level = 2});
    r.gsh().isRewardedVideo_hit = c.skipHit;
    r.gsh().isRewardedVideo_timeover = c.skipTime;
    r.engine->runFor(3.2);
    ASSERT_TRUE(r.gsh().raceStarted()) << "either switch also skips the engine button";
    EXPECT_FALSE(r.shown(kHud + "/Primary/EngineButton"));
    if (c.timeOver)
      r.gsh().levelTimer()->TimerVal = 1;
    else
      wreck(r);
    r.engine->runFor(2.5);
    EXPECT_TRUE(r.shown(kHud + "/" + c.expected));
    const bool failed = std::string(c.expected).rfind("Fail", 0) == 0;
    EXPECT_EQ(r.shown(kHud + "/Fail"), failed);
    if (failed) {
      EXPECT_FALSE(r.shown(kHud + "/HitOffer"));
      EXPECT_FALSE(r.shown(kHud + "/TimeOffer"));
    }
  }
}

// A 2-s offer has failed the race by 2.6 s, and its count never reads below zero.
TEST(OfferTimer, ATwoSecondOfferFailsInTimeAndNeverCountsBelowZero) {
  RaceRun r({.level = 2});
  r.startRace();
  RewardTimer* t = r.find(kHud + "/HitOffer/Seconds")->getComponent<RewardTimer>();
  t->TimerVal = 2;
  wreck(r);
  for (int i = 0; i < 200 && !r.shown(kHud + "/HitOffer"); ++i) r.frames(1);
  ASSERT_TRUE(r.shown(kHud + "/HitOffer"));
  for (int i = 0; i < 130; ++i) {  // 2.6 s
    r.frames(1);
    ASSERT_GE(t->TimerVal, 0) << "frame " << i;
    ASSERT_EQ(r.label(kHud + "/HitOffer/Seconds").find('-'), std::string::npos) << "frame " << i;
  }
  EXPECT_TRUE(r.shown(kHud + "/Fail"));
  EXPECT_TRUE(r.shown(kHud + "/Fail/Card/HitReason"));
  EXPECT_FALSE(r.shown(kHud + "/HitOffer"));
}

// Behind the fail dialog the race clock stands at zero: no "-01:-15".
TEST(RaceScreen, TheClockBehindTheFailDialogNeverReadsBelowZero) {
  RaceRun r({.level = 1});
  r.startRace();
  TimeScript* t = r.gsh().levelTimer();
  t->TimerVal = 1;
  r.engine->runFor(2.0);
  ASSERT_TRUE(r.shown(kHud + "/TimeOffer"));
  click(r, kHud + "/TimeOffer/Card/No");
  ASSERT_TRUE(r.shown(kHud + "/Fail"));
  for (int i = 0; i < 20; ++i) {
    r.seconds(1.0);  // frames of real time: the fail freeze all but stops game time
    ASSERT_GE(t->TimerVal, 0);
    ASSERT_EQ(r.label("Race/Hud/Primary/TimeBar/Timer").find('-'), std::string::npos)
        << r.label("Race/Hud/Primary/TimeBar/Timer");
  }
}

// START ENGINE is up only while the bike waits with nothing over it.
TEST(RaceScreen, TheEngineButtonHidesUnderEveryDialog) {
  RaceRun r({.level = 1});
  const std::string button = kHud + "/Primary/EngineButton";
  r.engine->runFor(3.2);
  ASSERT_EQ(r.gsh().phase(), GSH::Phase::EngineWait);
  EXPECT_TRUE(r.shown(button));
  EXPECT_EQ(r.label(button + "/Hint"), "ENTER OR GAS STARTS THE ENGINE");
  r.gsh().pause_game_play();
  EXPECT_FALSE(r.shown(button));
  r.gsh().resume_game_play();
  EXPECT_TRUE(r.shown(button));
  r.gsh().level_fail_dailoug();  // a fail volume while still at the line
  EXPECT_FALSE(r.shown(button));
  r.gsh().StartEngine();
  EXPECT_FALSE(r.gsh().raceStarted()) << "no start behind the fail dialog";
  EXPECT_TRUE(r.playerBody()->isKinematic);
  EXPECT_FALSE(r.shown(kHud + "/Primary/Controls"));
}

// At the line, Enter, Space, the pad's A and gas (keys or pad) all start the engine.
TEST(RaceScreen, EnterOrGasStartsTheEngine) {
  struct Case {
    const char* what;
    int key;  // a Key, or -1
    int pad;  // a pad button, or -1
  };
  const Case cases[] = {
      {"Enter", static_cast<int>(Key::Return), -1},
      {"Space", static_cast<int>(Key::Space), -1},
      {"Up arrow (gas)", static_cast<int>(Key::Up), -1},
      {"W (gas)", static_cast<int>(Key::W), -1},
      {"pad A", -1, GSH::kPadA},
      {"pad gas", -1, GSH::kPadGas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceRun r({.level = 1});
    r.engine->runFor(3.2);
    ASSERT_EQ(r.gsh().phase(), GSH::Phase::EngineWait);
    ASSERT_TRUE(r.playerBody()->isKinematic);
    auto set = [&](bool down) {
      if (c.key >= 0) r.engine->input().raw().keys[static_cast<std::size_t>(c.key)] = down;
      if (c.pad >= 0) r.engine->input().raw().gamepad[static_cast<std::size_t>(c.pad)] = down;
    };
    set(true);
    r.frames(2);
    set(false);
    r.frames(1);
    EXPECT_TRUE(r.gsh().raceStarted());
    EXPECT_FALSE(r.shown(kHud + "/Primary/EngineButton"));
    EXPECT_FALSE(r.playerBody()->isKinematic);
  }
}

// The back key pauses a race, never a result or an offer.
TEST(RaceScreen, TheBackKeyDoesNotPauseOverAResultOrAnOffer) {
  struct Case {
    const char* what;
    void (*bring)(RaceRun&);
    const char* stays;
  };
  const Case cases[] = {
      {"complete", [](RaceRun& r) { r.gsh().level_complete_dailoug(); }, "Complete"},
      {"fail", [](RaceRun& r) { r.gsh().level_fail_dailoug(); }, "Fail"},
      {"rate us",
       [](RaceRun& r) {
         r.settings().setInt("RatedByUser", 0);
         r.settings().setInt("Selected Level", 3);
         r.gsh().level_complete_dailoug();
       },
       "RateUs"},
      {"hit offer", [](RaceRun& r) { r.gsh().wrecked(); }, "HitOffer"},
      {"time offer", [](RaceRun& r) { r.gsh().timeOver(); }, "TimeOffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceRun r({.level = 3, .levelsUnlocked = 3});
    r.startRace();
    c.bring(r);
    r.frames(2);
    ASSERT_TRUE(r.shown(kHud + "/" + c.stays));
    for (Key k : {Key::Escape, Key::P}) {
      r.tapKey(k);
      EXPECT_FALSE(r.shown(kHud + "/Pause"));
      EXPECT_TRUE(r.shown(kHud + "/" + c.stays));
    }
  }
  // While racing it still pauses and resumes.
  RaceRun r;
  r.startRace();
  r.tapKey(Key::Escape);
  EXPECT_TRUE(r.shown(kHud + "/Pause"));
  r.tapKey(Key::Escape);
  EXPECT_FALSE(r.shown(kHud + "/Pause"));
}

// NEXT on a won race level plays the next one; after the last level, and after a two-racer
// race, it goes to the mode screen.
TEST(RaceNext, NextLeadsToTheNextRaceLevel) {
  struct Case {
    int mode, level;
    const char* scene;
    int selectedAfter;
  };
  const Case cases[] = {
      {kModeRaceLevels, 1, "Level1", 2},
      {kModeRaceLevels, 5, "Level1", 6},
      {kModeRaceLevels, GSH::kLastRaceLevel, "Main_Menu", GSH::kLastRaceLevel},
      {kModeRace, 4, "Main_Menu", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.level));
    RaceRun r({.mode = c.mode, .level = c.level, .levelsUnlocked = c.level});
    r.startRace();
    r.gsh().rank_first = true;
    if (c.mode == kModeRace)
      r.gsh().level_complete_dailoug_Multiple();
    else
      r.gsh().level_complete_dailoug();
    r.frames(15);
    click(r, kHud + "/Complete/Card/Next");
    r.frames(3);
    EXPECT_EQ(r.engine->activeSceneName(), c.scene);
    EXPECT_EQ(r.settings().getInt("Selected Level"), c.selectedAfter);
    EXPECT_EQ(r.settings().getInt("Mode"), c.mode);
    if (std::string(c.scene) == "Level1") {
      ASSERT_NE(GSH::gsh.get(), nullptr);
      EXPECT_EQ(r.gsh().selectedLevel_Prefs, c.selectedAfter);
      EXPECT_EQ(r.gsh().phase(), GSH::Phase::Starting);
      EXPECT_FALSE(GameConstant::isModeScreen);
    } else {
      EXPECT_TRUE(GameConstant::isModeScreen);
      EXPECT_FALSE(GameConstant::isHomeScreen);
    }
  }
}

// An opponent whose health lands on exactly 0 has lost: two rams of 0.5.
TEST(RaceRams, ExactlyZeroHealthLoses) {
  RaceRun r({.level = 2});
  r.startRace();
  EnemyHit* hit = r.opponentBody()->getComponent<EnemyHit>();
  ASSERT_NE(hit, nullptr);
  hit->enemy_damageRate = 0.5f;
  for (int i = 0; i < 2; ++i) {
    RigidBody* pb = r.playerBody();
    pb->setPosition(r.opponentBody()->transform().position() - Vec3{1.5f, 0, 1.2f});
    pb->setVelocity({6, 0, 0});
    r.opponentBody()->getComponent<RigidBody>()->setVelocity({2, 0, 0});
    Contact c;
    c.otherObject = r.playerBodyObject();
    hit->onCollisionEnter(c);
    r.engine->runFor(0.6);
  }
  EXPECT_FLOAT_EQ(hit->health->transform().localScale().z, 0.0f);
  r.engine->runFor(2.0);
  EXPECT_TRUE(r.shown(kHud + "/Complete"));
  EXPECT_FALSE(r.shown(kHud + "/Fail"));
}

// Whatever the store holds for the level, the race starts without overflow and counters hold
// at their limits.
TEST(RaceCounters, StoredValuesAtTheLimitsNeitherWrapNorBreakTheRace) {
  struct Case {
    int mode, selected;
    int xp;
    int expectedXp;
  };
  const Case cases[] = {
      {kModeRaceLevels, INT_MIN, 0, 0},
      {kModeRaceLevels, INT_MAX, 0, 0},
      {kModeRaceLevels, -5, 0, 0},
      {kModeRaceLevels, 0, 0, 0},
      {kModeRace, INT_MIN, INT_MAX - 100, INT_MAX},
      {kModeRaceLevels, 1, INT_MAX - 100, INT_MAX},
      {kModeRace, 2, INT_MIN + 100, INT_MIN + 100},  // a lost two-player race takes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " level " + std::to_string(c.selected));
    RaceRun r({.mode = c.mode, .level = c.selected, .levelsUnlocked = INT_MAX});
    r.settings().setInt("XP", c.xp);
    r.startRace();
    r.engine->runFor(0.5);
    if (c.mode == kModeRace) r.gsh().rank_first = c.expectedXp == INT_MAX;
    if (c.mode == kModeRace)
      r.gsh().level_complete_dailoug_Multiple();
    else
      r.gsh().level_complete_dailoug();
    r.frames(15);
    const bool played = c.mode == kModeRace || c.selected == 1;
    if (played) {
      EXPECT_EQ(r.settings().getInt("XP"), c.expectedXp);
      EXPECT_EQ(r.label(kHud + "/Complete/Card/Xp"), "   " + std::to_string(c.expectedXp));
    }
    if (c.mode == kModeRaceLevels && played) {
      Button* twice = r.find(kHud + "/Complete/Card/DoubleXp")->getComponent<Button>();
      twice->click();
      watchThrough(r);
      EXPECT_EQ(r.settings().getInt("XP"), c.expectedXp) << "DOUBLE XP at the limit";
    }
    EXPECT_EQ(r.settings().getInt("Levels Unlocked"), INT_MAX);
  }
}

// On a desktop the pads would cover the track's lower corners: the race shows its controls
// without them until a finger touches the screen (a mouse click is no touch), then keeps them.
TEST(RaceControls, ThePadsStayHiddenUntilAFingerTouchesTheScreen) {
  const char* pads[] = {"Gas", "Brake", "LeanBack", "LeanForward"};
  auto padsShown = [&](RaceRun& r) {
    int n = 0;
    for (const char* p : pads) n += r.shown(kHud + "/Primary/Controls/" + p);
    return n;
  };
  RaceRun r({.level = 1});
  r.startRace();
  ASSERT_TRUE(r.shown(kHud + "/Primary/Controls"));
  EXPECT_EQ(padsShown(r), 0) << "racing on a desktop";
  r.engine->input().raw().mouse[0] = true;
  r.engine->runFrames(2);
  r.engine->input().raw().mouse[0] = false;
  r.engine->runFrames(2);
  EXPECT_EQ(padsShown(r), 0) << "after a mouse click";
  Touch t;
  t.id = 1;
  t.phase = TouchPhase::Began;
  t.x = 640;
  t.y = 500;
  r.engine->input().raw().touches = {t};
  r.engine->runFrames(1);
  r.engine->input().raw().touches.clear();
  r.engine->runFrames(1);
  EXPECT_EQ(padsShown(r), 4) << "after a touch";
}

// The race screen's driving pads press and release the bike's own flags.
TEST(RaceControls, EachPadPressesAndReleasesItsFlag) {
  struct Case {
    const char* pad;
    bool Motorcycle_Controller::*flag;
    bool lean;
  };
  const Case cases[] = {{"Gas", &Motorcycle_Controller::accelerate, false},
                        {"Brake", &Motorcycle_Controller::brake, false},
                        {"LeanBack", &Motorcycle_Controller::left, true},
                        {"LeanForward", &Motorcycle_Controller::right, true}};
  RaceRun r({.level = 1});
  r.startRace();
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  ASSERT_NE(bike, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    Button* b = r.find(kHud + "/Primary/Controls/" + c.pad)->getComponent<Button>();
    b->press();
    EXPECT_TRUE(bike->*c.flag);
    EXPECT_EQ(bike->leftORright, c.lean);
    b->release(false);
    EXPECT_FALSE(bike->*c.flag);
    EXPECT_FALSE(bike->leftORright);
  }
}

}  // namespace
}  // namespace sl::game::testing
