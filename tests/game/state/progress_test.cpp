/*
 * Checks on an in-memory settings store that finishing a level raises the unlocked count only when
 * it is the highest one open, and pins the stored key names as literals, since renaming a key
 * would orphan values already saved under it.
 */
#include <gtest/gtest.h>

#include "engine/settings/settings.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"

using sl::game::GameConstant;

TEST(Progress, CompletingTheHighestUnlockedLevelUnlocksTheNext) {
  struct Case {
    int selected;  // 0: key absent
    int unlocked;
    int expected;
  };
  const Case cases[] = {
      {0, 0, 2},     // fresh install: level 1 of 1
      {1, 3, 3},     // replaying an earlier level changes nothing
      {3, 3, 4},     // the highest one
      {12, 12, 13},  // past the last level shown: still raised
  };
  for (const Case& c : cases) {
    auto s = sl::Settings::inMemory();
    // Zero leaves a key out of the store, so the function's own defaults apply: with both absent,
    // level 1 of 1 yields 2.
    if (c.selected) s->setInt(GameConstant::currentLevelpref, c.selected);
    if (c.unlocked) s->setInt(GameConstant::unlockLevelsPref, c.unlocked);
    sl::game::unlockNextLevelOnCompletion(*s);
    EXPECT_EQ(s->getInt("Levels Unlocked", 1), c.expected) << c.selected << "/" << c.unlocked;
  }
}

TEST(Progress, GarageKeysAndSharedKeyNames) {
  EXPECT_EQ(sl::game::garageKey(0), "unLockCar1");
  EXPECT_EQ(sl::game::garageKey(4), "unLockCar5");
  EXPECT_EQ(GameConstant::currentLevelpref, "Selected Level");
  EXPECT_EQ(GameConstant::unlockLevelsPref, "Levels Unlocked");
  EXPECT_EQ(GameConstant::ModePref, "Mode");
  EXPECT_EQ(GameConstant::Deficulti, "Deficulti_Level");
  EXPECT_EQ(GameConstant::Season, "Season_Level");
}
