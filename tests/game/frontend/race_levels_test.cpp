// The single-player race levels from the main menu on its real scene: the card on the mode
// screen, the level screen's locks from the unlock count, the stored mode and level, the keys
// that reach it, and the race manager running the chosen level in "Level1".
#include "engine/ui/ui_system.h"
#include "frontend_fixture.h"
#include "game/frontend/menu_focus.h"
#include "game/garage/vehicle_selection.h"
#include "game/race/race_manager.h"
#include "game/state/game_constant.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using RaceLevels = FrontEnd;

constexpr int kRaceLevels = 9;

// Counts the level buttons whose first child, the lock, is switched on. It reads activeSelf, so
// the count does not depend on whether the screen around the buttons is visible.
int raceLocked(Menus_Script_Handler& m) {
  int n = 0;
  for (auto& b : m.raceLevel) n += b->transform().child(0)->activeSelf();
  return n;
}

TEST_F(RaceLevels, LocksFollowTheUnlockCountAndOnlyOpenLevelsAreStored) {
  struct Case {
    int unlocked;
    int pick;
    bool opens;
  };
  // Each pair sits on an edge: the last open level and the first locked one, an unlock count
  // beyond the nine levels, and picks of 0 and 10, which name no level at all.
  const Case cases[] = {
      {1, 1, true}, {1, 2, false}, {4, 4, true},  {4, 5, false},
      {9, 9, true}, {12, 9, true}, {3, 0, false}, {3, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unlocked " << c.unlocked << ", level " << c.pick);
    store().setInt("Levels Unlocked", c.unlocked);
    Menus_Script_Handler& m = menu();
    ASSERT_EQ(static_cast<int>(m.raceLevel.size()), kRaceLevels);
    m.modeButton();
    // Forgets earlier sounds, so the click found below can only come from RaceLevels_Mode.
    silence();
    m.RaceLevels_Mode();
    EXPECT_TRUE(clicked());
    EXPECT_TRUE(shown("Canvas/RaceLevels"));
    EXPECT_FALSE(shown("Canvas/Mode"));
    // With 4 unlocked, 9 - 4 = 5 locks show. With 12 unlocked the count is capped at 9, giving 0
    // instead of -3.
    EXPECT_EQ(raceLocked(m), kRaceLevels - std::min(c.unlocked, kRaceLevels));
    // The total alone could hide a lock on the wrong button. Index i is level i + 1, so with 4
    // unlocked indices 0 to 3 are open and 4 to 8 are locked.
    for (int i = 0; i < kRaceLevels; ++i)
      EXPECT_EQ(m.raceLevel[static_cast<std::size_t>(i)]->transform().child(0)->activeSelf(), i >= c.unlocked)
          << "level " << i + 1;
    m.PlayRaceLevel(c.pick);
    EXPECT_EQ(shown("Canvas/Difficulty"), c.opens);
    EXPECT_EQ(shown("Canvas/RaceLevels"), !c.opens);
    // The fallback of -1 shows that a refused pick stored nothing, neither mode nor level.
    EXPECT_EQ(store().getInt("Mode", -1), c.opens ? 2 : -1);
    EXPECT_EQ(store().getInt("Selected Level", -1), c.opens ? c.pick : -1);
    if (c.opens) {
      // Back from the opponent screen goes to the mode screen with the race levels gone.
      m.backmyself();
      EXPECT_TRUE(shown("Canvas/Mode"));
      EXPECT_FALSE(shown("Canvas/RaceLevels"));
    }
    // Each case needs a fresh game and store: a mode left by a case that opened would break the -1
    // expected of the next refused one.
    next();
  }
}

TEST_F(RaceLevels, BackButtonAndBackFromTheScreenReturnToTheModeChoice) {
  Menus_Script_Handler& m = menu();
  m.modeButton();
  m.RaceLevels_Mode();
  // The two ways back differ: backmyself goes one screen up to the mode choice, while backButton
  // further down leaves straight for the home screen.
  m.backmyself();
  EXPECT_TRUE(shown("Canvas/Mode"));
  EXPECT_FALSE(shown("Canvas/RaceLevels"));
  m.RaceLevels_Mode();
  m.backButton();
  EXPECT_TRUE(shown("Canvas/Home"));
  EXPECT_FALSE(shown("Canvas/RaceLevels"));
}

TEST_F(RaceLevels, KeysReachTheCardAndTheFirstLevel) {
  // Two open levels leave level 1 to be entered and level 6 to be refused.
  store().setInt("Levels Unlocked", 2);
  Menus_Script_Handler& m = menu();
  m.modeButton();
  frames(10);  // the screen's rise
  auto* focus = find("FocusLayer")->getComponent<MenuFocus>();
  ASSERT_NE(focus, nullptr);
  // The first key press only brings the ring up and does not move it, so the two presses to the
  // right end on the third card.
  tap(Key::Down);  // shows the ring on the first card
  tap(Key::Right);
  tap(Key::Right);
  ASSERT_NE(focus->focused(), nullptr);
  EXPECT_EQ(focus->focused()->object().path(), "Canvas/Mode/RaceLevelsCard");
  tap(Key::Return);
  ASSERT_TRUE(shown("Canvas/RaceLevels"));
  frames(10);
  // The ring stays up and starts on the first level; below it, level 6 is locked.
  ASSERT_NE(focus->focused(), nullptr);
  EXPECT_EQ(focus->focused()->object().path(), "Canvas/RaceLevels/Grid/RaceLevel1");
  // One step down goes from level 1 to level 6, five further on.
  tap(Key::Down);
  EXPECT_EQ(focus->focused()->object().path(), "Canvas/RaceLevels/Grid/RaceLevel6");
  tap(Key::Return);
  EXPECT_TRUE(shown("Canvas/RaceLevels")) << "a locked level stays shut";
  EXPECT_EQ(store().getInt("Mode", -1), -1);
  tap(Key::Up);
  EXPECT_EQ(focus->focused()->object().path(), "Canvas/RaceLevels/Grid/RaceLevel1");
  tap(Key::Return);
  EXPECT_TRUE(shown("Canvas/Difficulty"));
  EXPECT_EQ(store().getInt("Mode", -1), 2);
  EXPECT_EQ(store().getInt("Selected Level", -1), 1);
}

TEST_F(RaceLevels, ChosenLevelLoadsLevel1AndTheRaceManagerRunsIt) {
  struct Case {
    int level;
    void (Menus_Script_Handler::*difficulty)();
    void (Menus_Script_Handler::*world)();
    int deficulti, season;
  };
  // The choices are stored as numbers counted from 0: the easy opponent as 0 and the expert as 2,
  // the forest as 0 and the desert as 1. Both levels lie within the five unlocked below.
  const Case cases[] = {
      {1, &Menus_Script_Handler::Easy_Opponent, &Menus_Script_Handler::ForestSelect, 0, 0},
      {4, &Menus_Script_Handler::Expert_Opponent, &Menus_Script_Handler::DesertSelect, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    store().setInt("Levels Unlocked", 5);
    Menus_Script_Handler& m = menu();
    m.modeButton();
    m.RaceLevels_Mode();
    m.PlayRaceLevel(c.level);
    (m.*c.difficulty)();
    (m.*c.world)();
    ASSERT_TRUE(shown("Garage/Showcase/Hud/Panel"));
    ASSERT_NE(VehicleSelection::instance.get(), nullptr);
    VehicleSelection::instance->SelectButton();
    seconds(4.1);  // the rider presentation, then the loading screen
    EXPECT_TRUE(shown("Canvas/Loading"));
    seconds(0.4);
    frames(1);
    ASSERT_EQ(game().activeSceneName(), "Level1");
    EXPECT_EQ(store().getInt("Mode", -1), 2);
    EXPECT_EQ(store().getInt("Selected Level", -1), c.level);
    EXPECT_EQ(store().getInt("Deficulti_Level", -1), c.deficulti);
    EXPECT_EQ(store().getInt("Season_Level", -1), c.season);
    // Mode 2 must not count as multiplayer, or the race would not be the single-player one that
    // waits for the player's key.
    EXPECT_FALSE(raceMultiplayer(store().getInt("Mode", -1)));
    Gameplay_Script_Handler* gsh = Gameplay_Script_Handler::gsh.get();
    ASSERT_NE(gsh, nullptr) << "the race manager runs in the loaded scene";
    EXPECT_TRUE(gsh->object().activeInHierarchy());
    EXPECT_FALSE(gsh->raceStarted()) << "the countdown comes first";
    // Long enough for the countdown to run out, so what still holds the race back is the engine
    // start, which the Return key gives.
    seconds(3.5);
    EXPECT_FALSE(gsh->raceStarted()) << "the single-player race waits for the engine start";
    tap(Key::Return);
    EXPECT_TRUE(gsh->raceStarted());
    next();
  }
}

}  // namespace
}  // namespace sl::game
