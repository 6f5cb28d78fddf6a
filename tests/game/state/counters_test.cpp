// The player's counters at the ends of their range, through the one credit function and every
// screen that adds to them, and the unlock rule with whatever the store holds.
#include <gtest/gtest.h>

#include <climits>

#include "engine/settings/settings.h"
#include "game/frontend/frontend_fixture.h"
#include "game/garage/garage_fixture.h"
#include "game/riding/ride_logic.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"
#include "game/stunt/stunt_fixture.h"

namespace sl::game {
namespace {

TEST(Counters, AddingSaturatesAtBothEnds) {
  struct Case {
    int stored;  // the counter's value before
    bool absent;
    int delta, expected;
  };
  const Case cases[] = {
      {0, true, 200, 200},
      {INT_MAX - 100, false, 200, INT_MAX},
      {INT_MAX, false, 1, INT_MAX},
      {INT_MAX, false, INT_MAX, INT_MAX},
      {INT_MIN + 50, false, -1100, INT_MIN},
      {INT_MIN, false, -1, INT_MIN},
      {INT_MIN, false, INT_MAX, -1},
      {-500, false, 200, -300},  // below zero is allowed and stored as it is
      {2200, false, -5000, -2800},
  };
  for (const Case& c : cases) {
    for (const char* key : {"XP", "sc"}) {
      auto s = Settings::inMemory();
      if (!c.absent) s->setInt(key, c.stored);
      const int got = std::string(key) == "XP" ? creditXp(*s, c.delta) : addToCounter(*s, key, c.delta);
      EXPECT_EQ(got, c.expected) << key << " " << c.stored << " + " << c.delta;
      EXPECT_EQ(s->getInt(key), c.expected) << key << " " << c.stored << " + " << c.delta;
    }
    EXPECT_EQ(saturatingAdd(c.stored, c.delta), c.absent ? c.delta : c.expected);
  }
  // A flip's score on the stored stunt total goes through the same rule.
  auto s = Settings::inMemory();
  s->setInt("sc", INT_MAX - 10);
  recordStuntTotal(*s, 150);
  EXPECT_EQ(s->getInt("sc"), INT_MAX);
}

TEST(Counters, TheUnlockRuleKeepsLevelOneOpenAndNeverWraps) {
  struct Case {
    int selected, unlocked;  // INT_MIN + 1 for "unlocked": key absent
    int shownBefore;         // unlockedLevels() before the finish
    int after;               // stored after finishing the selected level
  };
  const Case cases[] = {
      {1, INT_MIN + 1, 1, 2},  // fresh install
      {1, 0, 1, 2},            // a count of 0 still has level 1 open, and finishing it opens 2
      {1, -7, 1, 2},
      {1, INT_MIN, 1, 2},
      {3, 3, 3, 4},
      {1, 3, 3, 3},  // a replay opens nothing
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + "/" + std::to_string(c.unlocked));
    auto s = Settings::inMemory();
    s->setInt(GameConstant::currentLevelpref, c.selected);
    if (c.unlocked != INT_MIN + 1) s->setInt(GameConstant::unlockLevelsPref, c.unlocked);
    EXPECT_EQ(unlockedLevels(*s), c.shownBefore);
    EXPECT_TRUE(levelOpen(*s, 1));
    EXPECT_FALSE(levelOpen(*s, 0));
    EXPECT_EQ(unlockNextLevelOnCompletion(*s), c.after);
    EXPECT_EQ(s->getInt(GameConstant::unlockLevelsPref), c.after);
  }
  auto s = Settings::inMemory();
  s->setInt(GameConstant::unlockLevelsPref, INT_MAX);
  EXPECT_EQ(unlockOneMoreLevel(*s), INT_MAX);
  s->setInt(GameConstant::unlockLevelsPref, -3);
  EXPECT_EQ(unlockOneMoreLevel(*s), 2);
  for (auto [stored, lo, hi, expected] :
       {std::tuple{INT_MIN, 0, 11, 0}, std::tuple{INT_MAX, 0, 11, 11}, std::tuple{5, 1, 9, 5}, std::tuple{7, 1, 0, 1}})
    EXPECT_EQ(clampLevel(stored, lo, hi), expected) << stored;
}

// Every screen that pays XP or opens a level holds the counter at the limit.
TEST(Counters, EveryScreenThatAddsHoldsAtTheLimit) {
  {
    SCOPED_TRACE("stunt finish");
    testing::StuntRun r;
    r.engine->settings().setInt("XP", INT_MAX - 100);
    r.manager().level_complete_dailoug();
    EXPECT_EQ(r.engine->settings().getInt("XP"), INT_MAX);
  }
  {
    SCOPED_TRACE("garage videos");
    testing::GarageScene g(testing::kGaragePreview, [](Settings& s) { s.setInt("XP", INT_MAX - 300); });
    g.garage().RewardedVideoComplete();  // +500
    EXPECT_EQ(g.xp(), INT_MAX);
    g.garage().onRewardedVideoAdShownEvent();  // +200
    EXPECT_EQ(g.xp(), INT_MAX);
  }
}

class CountersInTheMenu : public testing::FrontEnd {};

TEST_F(CountersInTheMenu, TheStripVideoAndTheXpGrantHoldAtTheLimit) {
  store().setInt("Levels Unlocked", INT_MAX);
  store().setInt("XP", INT_MAX - 5);
  Menus_Script_Handler& m = menu();
  m.RewardedVideoComplete();
  // No wrap to INT_MIN: the count comes down to what the store may hold, every level done.
  EXPECT_EQ(store().getInt("Levels Unlocked"), static_cast<int>(m.level.size()) + 1);
  EXPECT_EQ(lockedCount(m), 0) << "every level stays open";
  m.UpdateXpUi();
  EXPECT_EQ(store().getInt("XP"), INT_MAX);
}

TEST_F(CountersInTheMenu, LevelsUnlockedAtOrBelowZeroKeepsLevelOneOpen) {
  for (int stored : {0, -1, INT_MIN}) {
    SCOPED_TRACE(stored);
    store().setInt("Levels Unlocked", stored);
    Menus_Script_Handler& m = menu();
    m.playButton();
    frames(2);
    ASSERT_FALSE(m.level.empty());
    EXPECT_FALSE(m.level[0]->transform().child(0)->activeSelf()) << "stunt level 1 is open";
    EXPECT_EQ(lockedCount(m), static_cast<int>(m.level.size()) - 1);
    m.raceLevelCheck();
    ASSERT_FALSE(m.raceLevel.empty());
    EXPECT_FALSE(m.raceLevel[0]->transform().child(0)->activeSelf()) << "race level 1 is open";
    m.PlayLevel(1);
    EXPECT_EQ(store().getInt("Selected Level"), 1) << "level 1 can be played";
    next();
  }
}

}  // namespace
}  // namespace sl::game
