// The mode a ride plays is the one the player chose in the menu, whatever an earlier ride (or a
// tap on a locked card) left in the store: every way through the menu into "Level1", from each
// stored "Mode", on the real menu and the real gameplay scene.
#include "frontend_fixture.h"
#include "game/garage/vehicle_selection.h"
#include "game/race/race_manager.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using MenuModes = FrontEnd;

struct Path {
  const char* name;
  int unlocked;  // "Levels Unlocked" before the menu opens
  void (*go)(Menus_Script_Handler&);
  int mode;        // the mode the path stands for
  int stuntLevel;  // the stunt level that must play (mode 0)
};

const Path kPaths[] = {
    {"home, STUNT LEVELS, level 12", 12,
     [](Menus_Script_Handler& m) {
       m.playButton();
       m.PlayLevel(12);
     },
     0, 12},
    {"PLAY, STUNT, level 3", 12,
     [](Menus_Script_Handler& m) {
       m.modeButton();
       m.SinglePlayer_Mode();
       m.PlayLevel(3);
     },
     0, 3},
    {"PLAY, the locked RACE card, BACK, STUNT LEVELS, level 1", 1,
     [](Menus_Script_Handler& m) {
       m.modeButton();
       m.MultiPlayer_Mode();
       m.backButton();
       m.playButton();
       m.PlayLevel(1);
     },
     0, 1},
    {"PLAY, RACE, EASY, FOREST", 2,
     [](Menus_Script_Handler& m) {
       m.modeButton();
       m.MultiPlayer_Mode();
       m.Easy_Opponent();
       m.ForestSelect();
     },
     1, 0},
    {"PLAY, RACE LEVELS, race 1, NORMAL, DESERT", 2,
     [](Menus_Script_Handler& m) {
       m.modeButton();
       m.RaceLevels_Mode();
       m.PlayRaceLevel(1);
       m.Normal_Opponent();
       m.DesertSelect();
     },
     2, 0},
    {"PLAY, RACE LEVELS, race 1, back, STUNT, level 2", 2,
     [](Menus_Script_Handler& m) {
       m.modeButton();
       m.RaceLevels_Mode();
       m.PlayRaceLevel(1);
       m.backmyself();
       m.SinglePlayer_Mode();
       m.PlayLevel(2);
     },
     0, 2},
};

TEST_F(MenuModes, EveryPathPlaysTheModeItStandsForWhateverModeWasStored) {
  for (const Path& p : kPaths) {
    for (int stored : {0, 1, 2}) {
      SCOPED_TRACE(std::string(p.name) + ", stored Mode " + std::to_string(stored));
      store().setInt("Mode", stored);
      store().setInt("Levels Unlocked", p.unlocked);
      Menus_Script_Handler& m = menu();
      p.go(m);
      ASSERT_TRUE(shown("Garage/Showcase/Hud/Panel")) << "the path ends in the garage";
      VehicleSelection::instance->SelectButton();
      seconds(p.mode == 0 ? 0.5 : 4.6);  // a race shows its rider first
      frames(3);
      ASSERT_EQ(game().activeSceneName(), "Level1");
      EXPECT_EQ(store().getInt("Mode", -1), p.mode);
      Object* race = find("Race");
      ASSERT_NE(race, nullptr);
      EXPECT_EQ(race->activeSelf(), p.mode != 0) << "the race flow plays only in a race";
      GameplayManger* stunt = GameplayManger::inst.get();
      if (p.mode == 0) {
        ASSERT_NE(stunt, nullptr) << "the stunt flow plays";
        EXPECT_TRUE(stunt->object().activeInHierarchy());
        EXPECT_EQ(GameConstant::level_no, p.stuntLevel - 1);
        for (int i = 0; i < stunt->levelCount(); ++i)
          EXPECT_EQ(stunt->level[static_cast<std::size_t>(i)]->activeSelf(), i == p.stuntLevel - 1) << i;
      } else {
        EXPECT_TRUE(stunt == nullptr || !stunt->object().activeInHierarchy()) << "no stunt flow in a race";
        ASSERT_NE(Gameplay_Script_Handler::gsh.get(), nullptr) << "the race manager runs";
        EXPECT_EQ(Gameplay_Script_Handler::gsh->multiplayer(), p.mode == 1);
      }
      next();
    }
  }
}

}  // namespace
}  // namespace sl::game
