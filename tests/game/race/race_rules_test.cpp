// How a race is won or lost, on the real gameplay scene in race mode: each row of the two
// outcome tables, the health bar's colour, the distance markers, the rank badges and the XP.
#include <string>
#include <vector>

#include "game/state/economy.h"
#include "race_fixture.h"

namespace sl::game::testing {
namespace {

using GSH = Gameplay_Script_Handler;
const std::string kHud = "Race/Hud";

enum class Event {
  FinishFirst,
  FinishSecond,
  RamsWreckOpponent,
  PlayerWrecked,
  TimeOver,
  FailVolume,
  FailVolumeInFinish
};
enum class Result { Complete, FailHit, FailTime, FailSecond, HitOffer, TimeOffer };

struct OutcomeCase {
  const char* name;
  int mode;
  Event event;
  bool skipOffers;  // isRewardedVideo_hit / isRewardedVideo_timeover set in the scene
  Result result;
  double settle;  // game seconds after the event by which the result shows
  int xpAfter;    // "XP" once the count ran (from 0), or the unchanged 0
};

void playEvent(RaceRun& r, Event e) {
  GSH& g = r.gsh();
  FinishLineScript* finish = r.levelChild("FinishLine")->getComponent<FinishLineScript>();
  LevelfailTriger* fail = r.levelChild("Pit1") ? r.levelChild("Pit1")->getComponent<LevelfailTriger>()
                                               : r.levelChild("FailBelow")->getComponent<LevelfailTriger>();
  switch (e) {
    case Event::FinishFirst:
      r.enter(*finish, r.playerBodyObject());
      r.frames(5);
      r.enter(*finish, r.opponentBody());
      break;
    case Event::FinishSecond:
      r.enter(*finish, r.opponentBody());
      r.frames(5);
      r.enter(*finish, r.playerBodyObject());
      break;
    case Event::RamsWreckOpponent: {
      EnemyHit* hit = r.opponentBody()->getComponent<EnemyHit>();
      for (int i = 0; i < 3; ++i) {
        // Running into it from behind, faster than it rides.
        RigidBody* pb = r.playerBody();
        pb->setPosition(r.opponentBody()->transform().position() - Vec3{1.5f, 0, 1.2f});
        pb->setVelocity({6, 0, 0});
        r.opponentBody()->getComponent<RigidBody>()->setVelocity({2, 0, 0});
        Contact c;
        c.otherObject = r.playerBodyObject();
        hit->onCollisionEnter(c);
        r.engine->runFor(0.6);
      }
      break;
    }
    case Event::PlayerWrecked: {
      PlayerHit* hit = r.playerBodyObject()->getComponent<PlayerHit>();
      Object* car = r.engine->createObject("Car");
      car->tag = "TrafficCar";
      // Cars and hurdles in a row, one hit each, until the bar is empty.
      for (int i = 0; i < 20 && r.gsh().healthFiller->fillAmount() > 0; ++i) {
        Object* other = i == 0 ? car : r.engine->createObject("Car" + std::to_string(i));
        other->tag = i % 2 ? "hurdle" : "TrafficCar";
        hit->vehicleContact(other);
      }
      break;
    }
    case Event::TimeOver: g.levelTimer()->TimerVal = 1; break;
    case Event::FailVolume: {
      Contact c;
      c.otherObject = r.playerBodyObject();
      fail->onTriggerEnter(c);
      break;
    }
    case Event::FailVolumeInFinish: {
      r.enter(*finish, r.playerBodyObject());
      r.engine->runFor(2);  // deep in the finish sequence, before its complete dialog
      Contact c;
      c.otherObject = r.playerBodyObject();
      fail->onTriggerEnter(c);
      break;
    }
  }
}

class RaceOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RaceOutcome, TheFirstRuleToReachADialogDecidesTheRace) {
  const OutcomeCase& p = GetParam();
  RaceRun r({.mode = p.mode, .level = p.mode == kModeRace ? 1 : 5});
  GSH& g = r.gsh();
  g.isRewardedVideo_hit = g.isRewardedVideo_timeover = p.skipOffers;
  r.settings().setInt("XP", 0);
  r.startRace();
  ASSERT_TRUE(g.raceStarted());
  playEvent(r, p.event);

  // Nothing is decided a moment before the settle time...
  r.engine->runFor(p.settle - 0.25);
  const bool earlyResult = r.shown(kHud + "/Complete") || r.shown(kHud + "/Fail") || r.shown(kHud + "/HitOffer") ||
                           r.shown(kHud + "/TimeOffer");
  // (A fail volume acts at once; the time limit's own tests pin down when it expires.)
  if (p.event != Event::FailVolume && p.event != Event::FailVolumeInFinish && p.event != Event::TimeOver) {
    EXPECT_FALSE(earlyResult);
  }
  // ...and the result is there just after it.
  r.engine->runFor(0.5);
  const bool complete = r.shown(kHud + "/Complete");
  const bool failed = r.shown(kHud + "/Fail");
  switch (p.result) {
    case Result::Complete:
      EXPECT_TRUE(complete);
      EXPECT_FALSE(failed);
      break;
    case Result::FailHit:
      EXPECT_TRUE(failed);
      EXPECT_TRUE(r.shown(kHud + "/Fail/Card/HitReason"));
      break;
    case Result::FailTime:
      EXPECT_TRUE(failed);
      EXPECT_TRUE(r.shown(kHud + "/Fail/Card/TimeOverReason"));
      break;
    case Result::FailSecond:
      EXPECT_TRUE(failed);
      EXPECT_TRUE(r.shown(kHud + "/Fail/Card/SecondReason"));
      break;
    case Result::HitOffer:
      EXPECT_TRUE(r.shown(kHud + "/HitOffer"));
      EXPECT_FALSE(failed);
      break;
    case Result::TimeOffer:
      EXPECT_TRUE(r.shown(kHud + "/TimeOffer"));
      EXPECT_FALSE(failed);
      break;
  }
  if (failed) {
    // Exactly one reason line.
    int lines = 0;
    for (const char* l : {"HitReason", "TimeOverReason", "SecondReason"}) lines += r.shown(kHud + "/Fail/Card/" + l);
    EXPECT_EQ(lines, 1);
  }
  if (complete || failed) {
    EXPECT_TRUE(g.resultDecided());
  }
  r.frames(15);
  EXPECT_EQ(r.settings().getInt("XP", 0), p.xpAfter);
  // Every slow-motion sequence has put the physics step back.
  EXPECT_FLOAT_EQ(r.physicsStep(), GSH::kPhysicsStep);
}

const OutcomeCase kOutcomes[] = {
    {"SingleFinishFirst", kModeRaceLevels, Event::FinishFirst, false, Result::Complete, 7.3,
     economy::raceWinPay(5, true)},
    {"SingleFinishSecond", kModeRaceLevels, Event::FinishSecond, false, Result::FailSecond, 1.0, 0},
    {"SingleOpponentRammedToWreck", kModeRaceLevels, Event::RamsWreckOpponent, false, Result::Complete, 1.4,
     economy::raceWinPay(5, true)},
    {"SinglePlayerWreckedOffer", kModeRaceLevels, Event::PlayerWrecked, false, Result::HitOffer, 1.6, 0},
    {"SinglePlayerWreckedNoOffer", kModeRaceLevels, Event::PlayerWrecked, true, Result::FailHit, 1.6, 0},
    {"SingleTimeOverOffer", kModeRaceLevels, Event::TimeOver, false, Result::TimeOffer, 1.5, 0},
    {"SingleTimeOverNoOffer", kModeRaceLevels, Event::TimeOver, true, Result::FailTime, 1.5, 0},
    {"SingleFailVolume", kModeRaceLevels, Event::FailVolume, false, Result::FailHit, 0.25, 0},
    {"SingleFailVolumeInFinishSequence", kModeRaceLevels, Event::FailVolumeInFinish, false, Result::FailHit, 0.25, 0},
    {"MultiFinishFirst", kModeRace, Event::FinishFirst, false, Result::Complete, 7.3, economy::kTwoPlayerWin},
    {"MultiFinishSecond", kModeRace, Event::FinishSecond, false, Result::Complete, 7.3, economy::kTwoPlayerSecond},
    {"MultiPlayerWrecked", kModeRace, Event::PlayerWrecked, false, Result::FailHit, 1.9, 0},
    {"MultiFailVolume", kModeRace, Event::FailVolume, false, Result::FailHit, 0.25, 0},
};

INSTANTIATE_TEST_SUITE_P(Race, RaceOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// The two-racer race shows the badge of the rank the finish line recorded.
TEST(RaceRank, TheBadgeFollowsWhoCrossedFirst) {
  struct Case {
    bool playerFirst;
    const char* shownBadge;
    const char* hiddenBadge;
  };
  for (const Case& c : {Case{true, "RankFirst", "RankSecond"}, Case{false, "RankSecond", "RankFirst"}}) {
    RaceRun r({.mode = kModeRace});
    r.startRace();
    playEvent(r, c.playerFirst ? Event::FinishFirst : Event::FinishSecond);
    r.engine->runFor(7.6);
    r.frames(15);
    EXPECT_EQ(r.gsh().rank_first, c.playerFirst);
    EXPECT_TRUE(r.shown(kHud + "/Complete/Card/" + c.shownBadge)) << c.shownBadge;
    EXPECT_FALSE(r.shown(kHud + "/Complete/Card/" + c.hiddenBadge)) << c.hiddenBadge;
    EXPECT_FALSE(r.shown(kHud + "/Complete/Card/DoubleXp"));
    EXPECT_EQ(r.label(kHud + "/Complete/Card/Xp"),
              "   " + std::to_string(c.playerFirst ? economy::kTwoPlayerWin : economy::kTwoPlayerSecond));
  }
}

TEST(RaceModes, TheTwoRacerRaceIsOnATrackAndHidesTheOpponentsHealth) {
  for (int mode : {kModeRace, kModeRaceLevels}) {
    RaceRun r({.mode = mode, .level = 3});
    const int level = r.gsh().selectedLevel_Prefs;
    if (mode == kModeRace) {
      EXPECT_TRUE(level == 10 || level == 11) << level;
      EXPECT_EQ(r.settings().getInt("Selected Level"), 3) << "the stored choice is left alone";
    } else {
      EXPECT_EQ(level, 3);
    }
    r.frames(2);
    EXPECT_EQ(r.level().opponentPlayer_health->activeInHierarchy(), mode != kModeRace);
    EXPECT_EQ(r.shown("Race/Hud/Primary/TimeBar"), mode != kModeRace);
    EXPECT_EQ(r.shown("Race/Hud/Primary/Distance"), mode == kModeRace);
    // The stunt flow is asleep in a race.
    EXPECT_FALSE(r.shown("GameplayManger"));
  }
}

// Ramming in the two-racer race does nothing to the opponent.
TEST(RaceModes, RamsCountOnlyInTheSinglePlayerRace) {
  for (int mode : {kModeRace, kModeRaceLevels}) {
    RaceRun r({.mode = mode});
    r.startRace();
    EnemyHit* hit = r.opponentBody()->getComponent<EnemyHit>();
    r.playerBody()->setVelocity({6, 0, 0});
    Contact c;
    c.otherObject = r.playerBodyObject();
    hit->onCollisionEnter(c);
    const float z = hit->health->transform().localScale().z;
    if (mode == kModeRace)
      EXPECT_FLOAT_EQ(z, 1.0f);
    else
      EXPECT_NEAR(z, 1.0f - hit->enemy_damageRate, 1e-5);
  }
}

// The bar turns red on the hit after the one that brought it to 0.3 or below.
TEST(RaceHealth, TheBarTurnsRedOnTheHitAfterItFellTo03) {
  struct Case {
    float start, damage;
    std::vector<bool> redAfterHit;
  };
  const Case cases[] = {
      {0.5f, 0.25f, {false, true}},          // 0.25 after the first hit, red with the second
      {1.0f, 0.25f, {false, false, false}},  // 0.75, 0.5, 0.25: still white
      {0.8f, 0.5f, {false, false, true}},    // a float 0.3 counts as above 0.3: red only at 0
      {0.2f, 0.1f, {true}},                  // at or below 0.3 before the hit
  };
  for (const Case& c : cases) {
    RaceRun r;
    r.startRace();
    UiImage* bar = r.gsh().healthFiller.get();
    bar->setFillAmount(c.start);
    PlayerHit* hit = r.playerBodyObject()->getComponent<PlayerHit>();
    hit->damageRate = c.damage;
    for (std::size_t i = 0; i < c.redAfterHit.size(); ++i) {
      Object* car = r.engine->createObject("Car" + std::to_string(i));
      car->tag = "TrafficCar";
      hit->vehicleContact(car);
      const bool red = bar->color.r == 1 && bar->color.g == 0;
      EXPECT_EQ(red, c.redAfterHit[i]) << "start " << c.start << " hit " << i + 1;
    }
  }
}

TEST(RaceHealth, OnlyTrafficAndHurdlesHurt) {
  RaceRun r;
  r.startRace();
  PlayerHit* hit = r.playerBodyObject()->getComponent<PlayerHit>();
  UiImage* bar = r.gsh().healthFiller.get();
  for (const char* tag : {"Untagged", "Ground", "Enemy", "Checkpoint"}) {
    Object* o = r.engine->createObject(tag);
    o->tag = tag;
    hit->vehicleContact(o);
  }
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
}

// Markers move along a 290-unit bar from -138: the player's at y 11, the opponent's at -11.
TEST(RaceDistance, MarkersAndBarsFollowTheLastVolumePassed) {
  struct Case {
    float share;
    bool player;
  };
  RaceRun r({.mode = kModeRace});
  r.startRace();
  Object* pIcon = r.gsh().playerMarker.get();
  Object* eIcon = r.gsh().enemyMarker.get();
  const Case cases[] = {{0.1f, true}, {0.5f, true}, {1.0f, true}, {0.2f, false}, {0.9f, false}};
  for (const Case& c : cases) {
    Object* v = r.engine->createObject("Volume");
    auto* d = v->addComponent<DistanceCalculate>();
    d->percentage_complete = c.share;
    r.enter(*d, c.player ? r.playerBodyObject() : r.opponentBody());
    Object* icon = c.player ? pIcon : eIcon;
    UiImage* barFill = (c.player ? r.gsh().player_DistanceFiller : r.gsh().enemy_DistanceFiller).get();
    EXPECT_NEAR(icon->transform().localPosition().x, -138 + c.share * 290, 1e-3) << c.share;
    EXPECT_FLOAT_EQ(icon->transform().localPosition().y, c.player ? 11.0f : -11.0f);
    EXPECT_FLOAT_EQ(barFill->fillAmount(), c.share);
    DistanceCovered* dc =
        racerRoot(c.player ? r.playerBodyObject() : r.opponentBody())->getComponent<DistanceCovered>();
    EXPECT_FLOAT_EQ(c.player ? dc->Player_distance : dc->Enemy_distance, c.share);
  }
}

// The finish sequence slows the game and the physics step, then puts both back.
TEST(RaceFinish, TheSlowMotionScalesThePhysicsStepAndRestoresIt) {
  RaceRun r;
  r.startRace();
  r.enter(*r.levelChild("FinishLine")->getComponent<FinishLineScript>(), r.playerBodyObject());
  r.seconds(0.3);
  EXPECT_FLOAT_EQ(r.timeScale(), 0.5f);
  EXPECT_FLOAT_EQ(r.physicsStep(), 0.01f);
  EXPECT_FALSE(r.shown("Race/Hud/Primary/Controls"));
  r.seconds(3.0);
  EXPECT_FLOAT_EQ(r.timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(r.physicsStep(), 0.02f);
  EXPECT_TRUE(r.playerBody()->isKinematic) << "the player is held after the line";
}

// The first result is final: a fail call after a completion keeps the complete panel.
TEST(RaceLatch, AFailAfterACompletionOnlyFreezesTheBike) {
  RaceRun r;
  r.startRace();
  r.gsh().level_complete_dailoug();
  r.gsh().level_fail_dailoug();
  EXPECT_TRUE(r.shown("Race/Hud/Complete"));
  EXPECT_FALSE(r.shown("Race/Hud/Fail"));
  EXPECT_TRUE(r.playerBody()->isKinematic);
}

// Unlock and rate-us on completion.
TEST(RaceUnlock, CompletingTheHighestLevelUnlocksTheNextAndEveryThirdAsksForARating) {
  struct Case {
    int level, unlocked, rated;
    int unlockedAfter;
    bool rateUs;
  };
  const Case cases[] = {
      {2, 2, 0, 3, false},
      {3, 3, 0, 4, true},  // the rating dialog comes first; the reward is paid all the same
      {3, 3, 1, 4, false},
      {1, 4, 0, 4, false},  // below the highest: nothing unlocked
  };
  for (const Case& c : cases) {
    RaceRun r({.level = c.level, .levelsUnlocked = c.unlocked, .ratedByUser = c.rated});
    r.settings().setInt("XP", 0);
    r.startRace();
    r.gsh().level_complete_dailoug();
    r.frames(15);
    EXPECT_EQ(r.settings().getInt("Levels Unlocked"), c.unlockedAfter) << c.level;
    EXPECT_EQ(r.shown("Race/Hud/RateUs"), c.rateUs) << c.level;
    EXPECT_EQ(r.settings().getInt("XP"), economy::raceWinPay(c.level, true)) << c.level;
  }
}

// Every portrait can be drawn, the last one too.
TEST(RacePortrait, EveryPictureCanBeDrawn) {
  RaceRun r;
  OpponentSelect* portrait = r.find("Race/Hud/Primary/Portrait")->getComponent<OpponentSelect>();
  const int n = static_cast<int>(portrait->selectedOpponent.size());
  ASSERT_GE(n, 2);
  std::vector<int> seen(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < 400; ++i) {
    portrait->onFirstFrame();
    ASSERT_GE(portrait->chosen, 0);
    ASSERT_LT(portrait->chosen, n);
    ++seen[static_cast<std::size_t>(portrait->chosen)];
    EXPECT_EQ(portrait->lastSprite->picture.path,
              portrait->selectedOpponent[static_cast<std::size_t>(portrait->chosen)].path);
  }
  for (int i = 0; i < n; ++i) EXPECT_GT(seen[static_cast<std::size_t>(i)], 0) << "picture " << i;
}

}  // namespace
}  // namespace sl::game::testing
