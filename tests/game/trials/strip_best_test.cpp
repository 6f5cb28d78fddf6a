// The level strip shows each level's best medal and time from the store as it opens, nothing for
// a level not finished, and nothing (not a wrong medal) for values a damaged store left.
#include <gtest/gtest.h>

#include "../frontend/frontend_fixture.h"
#include "game/trials/ghost_splits.h"
#include "game/trials/trial_records.h"

namespace sl::game::testing {
namespace {

class StripBest : public FrontEnd {};

TEST_F(StripBest, EachLevelShowsItsBestMedalAndTime) {
  using namespace trials;
  store().setInt("Levels Unlocked", 4);
  store().setInt(bestTimeKey(stuntLevelKey(1)), 5514);
  store().setInt(bestMedalKey(stuntLevelKey(1)), static_cast<int>(Medal::Gold));
  store().setInt(bestTimeKey(stuntLevelKey(2)), 7702);       // finished, no medal
  store().setString(bestTimeKey(stuntLevelKey(3)), "fast");  // damaged
  store().setInt(bestMedalKey(stuntLevelKey(3)), 17);
  Menus_Script_Handler& m = menu();
  m.playButton();
  m.SinglePlayer_Mode();
  frames(2);
  auto best = [&](int n) {
    Object* o = find("Canvas/Levels/StripFrame/Strip/Level" + std::to_string(n) + "/Best");
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : std::string("<none>");
  };
  EXPECT_EQ(best(1), "GOLD  00:55.14");
  EXPECT_EQ(best(2), "01:17.02");
  EXPECT_EQ(best(3), "");
  EXPECT_EQ(best(4), "");

  // A better run later shows when the strip opens again.
  recordFinish(store(), stuntLevelKey(2), {6000, 10, 0, 1}, nullptr);
  store().setInt(bestMedalKey(stuntLevelKey(2)), static_cast<int>(Medal::Silver));
  m.backButton();
  m.SinglePlayer_Mode();
  frames(2);
  EXPECT_EQ(best(2), "SILVER  01:00.00");
}

// The settings dialog's GHOST GAP switch: on by default, each press flips the stored key, and
// the button says which.
TEST_F(StripBest, TheGhostGapSwitchFlipsItsKeyAndSaysSo) {
  Menus_Script_Handler& m = menu();
  m.settingsDialoug(true);
  frames(1);
  Object* b = find("Canvas/SettingsDialog/Card/Switches/GhostGap");
  ASSERT_NE(b, nullptr);
  auto* sw = b->getComponent<GhostGapSwitch>();
  ASSERT_NE(sw, nullptr);
  auto label = [&] { return b->transform().find("Label")->getComponent<Text>()->text; };
  EXPECT_EQ(label(), "GHOST GAP\nON");
  sw->toggle();
  EXPECT_EQ(store().getInt(trials::kGhostGapKey, 1), 0);
  EXPECT_EQ(label(), "GHOST GAP\nOFF");
  sw->toggle();
  EXPECT_EQ(store().getInt(trials::kGhostGapKey, 0), 1);
  EXPECT_EQ(label(), "GHOST GAP\nON");
}

}  // namespace
}  // namespace sl::game::testing
