// The main menu on its real scene: the level strip and its locks, the race-mode lock, the back
// key, the opening screen, the rewarded grant, XP, quality and volumes, the way into "Level1".
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/input/scripted_input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/replay_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "frontend_fixture.h"
#include "game/frontend/menu_focus.h"
#include "game/garage/vehicle_selection.h"
#include "game/replay/run_replays.h"
#include "game/riding/camera_look_ahead.h"
#include "game/riding/motorcycle_controller.h"
#include "game/services/ad_placements.h"
#include "game/services/ads_plugin.h"
#include "game/services/house_ads.h"
#include "game/state/game_constant.h"
#include "game/stunt/course/course_ride.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using MainMenu = FrontEnd;

constexpr float kInitX = -300;  // the scene's strip position with level 1 in its home slot

// The strip shifts 300 units left for each unlocked level after the first, so with 11 unlocked it
// stands at -300 - 3000 = -3300. Past 12 the position is held, which is why 13 and 20 expect the
// same numbers as 12.
TEST_F(MainMenu, StripFollowsTheStoredUnlockCount) {
  struct Case {
    std::optional<int> stored;  // "Levels Unlocked"; none: fresh install
    int unlocked;               // overlays hidden
    bool raceUnlocked;
    bool rewardedShown;
    float stripX;
  };
  const Case cases[] = {
      {std::nullopt, 1, false, true, kInitX},
      {2, 2, true, true, kInitX - 300},
      {11, 11, true, true, kInitX - 3000},
      {12, 12, true, false, kInitX - 3300},
      // Past the last level (all done, or a store from elsewhere): every overlay goes and the
      // strip stops with the last level in its home slot.
      {13, 12, true, false, kInitX - 3300},
      {20, 12, true, false, kInitX - 3300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "fresh");
    if (c.stored) store().setInt("Levels Unlocked", *c.stored);
    Menus_Script_Handler& m = menu();
    ASSERT_EQ(m.level.size(), 12u) << "one button per shipped stunt level";
    m.modeButton();
    m.SinglePlayer_Mode();
    EXPECT_EQ(store().getInt("Mode", -1), 0);
    EXPECT_TRUE(shown("Canvas/Levels"));
    EXPECT_FALSE(shown("Canvas/Mode"));
    EXPECT_TRUE(m.inLevelSelection);
    // lockedCount() gives the overlays still showing, so 12 minus it is the number of open levels.
    EXPECT_EQ(12 - lockedCount(m), c.unlocked);
    // The count alone would pass with the wrong buttons locked, so each overlay (child 0 of its
    // button) is checked by place: with 2 unlocked, indices 0 and 1 are open and 2 to 11 are
    // covered.
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(m.level[static_cast<std::size_t>(i)]->transform().child(0)->activeSelf(), i >= c.unlocked) << i;
    EXPECT_EQ(find("Canvas/Mode/RaceCard/Lock")->activeSelf(), !c.raceUnlocked);
    EXPECT_EQ(find("Canvas/Levels/Rewarded")->activeSelf(), c.rewardedShown);
    EXPECT_FLOAT_EQ(m.levelParent->transform().localPosition().x, c.stripX);
    // On a fresh install the count of 1 is a default used for display. The key must still be
    // absent afterwards, and in the other rows it must still be there.
    EXPECT_EQ(store().hasKey("Levels Unlocked"), c.stored.has_value()) << "opening the strip writes no count";
    // Each round needs a clean start. Rows that expect a key to be absent, here and in the tests
    // below, hold only if next() drops what the round before stored.
    next();
  }
}

// The card opens from two unlocked levels on. With one, the tap still clicks but shows a timed
// notice in place of the opponent screen, and it must leave the stored mode alone.
TEST_F(MainMenu, RaceModeLockedUntilTwoLevels) {
  struct Case {
    int unlocked;
    bool opens;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{5, true}}) {
    SCOPED_TRACE(c.unlocked);
    store().setInt("Levels Unlocked", c.unlocked);
    Menus_Script_Handler& m = menu();
    m.modeButton();  // the mode screen runs the level check
    // modeButton() is a menu action of its own, so the sound state is cleared here; clicked()
    // below then speaks for the tap on the race card.
    silence();
    m.MultiPlayer_Mode();
    EXPECT_EQ(store().getInt("Mode", -1), c.opens ? 1 : -1) << "a tap on the locked card chooses nothing";
    EXPECT_TRUE(clicked());
    EXPECT_EQ(shown("Canvas/Difficulty"), c.opens);
    EXPECT_EQ(shown("Canvas/Mode"), !c.opens);
    EXPECT_EQ(shown("Canvas/Mode/Notice"), !c.opens);
    if (!c.opens) {
      // The two waits bracket the 2 s notice: at 1.9 s it must still be up, and at 1.9 + 0.2 = 2.1
      // s it must be gone, with the mode screen still in place.
      seconds(1.9);
      EXPECT_TRUE(shown("Canvas/Mode/Notice")) << "the notice stays 2 s";
      seconds(0.2);
      EXPECT_FALSE(shown("Canvas/Mode/Notice"));
      EXPECT_TRUE(shown("Canvas/Mode"));
    }
    next();
  }
}

// The lock goes by playerPrefUnlockValue, the count the menu took at its last level check, and not
// by the store. Five levels are stored here, but the value is still 0, so the card answers as
// locked.
TEST_F(MainMenu, RaceModeBeforeAnyLevelCheckCountsAsLocked) {
  store().setInt("Levels Unlocked", 5);
  Menus_Script_Handler& m = menu();
  ASSERT_EQ(m.playerPrefUnlockValue, 0) << "nothing checked the levels on the home screen";
  m.MultiPlayer_Mode();
  // The mode screen was not opened in this test, so the notice's own active flag is read instead
  // of shown().
  EXPECT_TRUE(find("Canvas/Mode/Notice")->activeSelf());
  EXPECT_FALSE(find("Canvas/Difficulty")->activeSelf());
}

// Each row walks the menu to one screen and then presses back. The rows that end on the same
// screen by different ways matter most: the strip must return to the home screen or to the mode
// choice, whichever opened it, and the garage must return to the screen that led into it.
TEST_F(MainMenu, BackKeyGoesOneStepBackOnEachScreen) {
  struct Case {
    const char* name;
    void (*go)(Menus_Script_Handler&);
    const char* after;            // the screen shown after the back key; nullptr: the exit dialog opens
    const char* again = nullptr;  // if set, the screen shown after a second back key
  };
  const Case cases[] = {
      {"home", [](Menus_Script_Handler&) {}, nullptr},
      {"mode", [](Menus_Script_Handler& m) { m.modeButton(); }, "Canvas/Home"},
      {"opponent",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.MultiPlayer_Mode();
       },
       "Canvas/Mode"},
      {"world",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.MultiPlayer_Mode();
         m.Easy_Opponent();
       },
       "Canvas/Difficulty"},
      {"race levels",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.RaceLevels_Mode();
       },
       "Canvas/Mode"},
      {"strip from the home screen", [](Menus_Script_Handler& m) { m.playButton(); }, "Canvas/Home"},
      {"strip from the mode choice",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.SinglePlayer_Mode();
       },
       "Canvas/Mode"},
      {"garage after a world (both controllers on: the key is the garage's)",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.MultiPlayer_Mode();
         m.Easy_Opponent();
         m.DesertSelect();
       },
       "Canvas/World", "Canvas/Difficulty"},
      {"garage after a race level's world",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.RaceLevels_Mode();
         m.PlayRaceLevel(1);
         m.Normal_Opponent();
         m.ForestSelect();
       },
       "Canvas/World"},
      {"garage after a level of the strip from the mode choice",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.SinglePlayer_Mode();
         m.PlayLevel(1);
       },
       "Canvas/Levels", "Canvas/Mode"},
      {"garage after a level of the strip from the home screen",
       [](Menus_Script_Handler& m) {
         m.playButton();
         m.PlayLevel(2);
       },
       "Canvas/Levels", "Canvas/Home"},
      {"garage, then its back button home",
       [](Menus_Script_Handler& m) {
         // Leaving by the garage's own back button, followed by compoentoff(), must hand the back
         // key to the menu again. The key then opens the exit dialog, as it does on the home
         // screen.
         m.modeButton();
         m.SinglePlayer_Mode();
         m.PlayLevel(1);
         VehicleSelection::instance->BackButton();
         VehicleSelection::instance->compoentoff();
       },
       nullptr},
  };
  // The whole table runs twice, with Escape and then with pad button 1, since both must take the
  // same step.
  for (bool pad : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (pad ? " (pad B)" : " (Escape)"));
      // Two levels are needed for the paths themselves: with one, MultiPlayer_Mode() would stop at
      // the notice and PlayLevel(2) would be refused, so those rows would never reach the screen
      // they are named for.
      store().setInt("Levels Unlocked", 2);
      Menus_Script_Handler& m = menu();
      c.go(m);
      frames(2);
      // A dialog that was already open would make the exit dialog check below meaningless, so its
      // absence is a precondition.
      ASSERT_FALSE(shown("Canvas/ExitDialog"));
      if (pad)
        padTap(1);
      else
        tap(Key::Escape);
      EXPECT_EQ(shown("Canvas/ExitDialog"), c.after == nullptr);
      if (c.after) {
        EXPECT_TRUE(shown(c.after));
        // The sum counts the visible screens. Each expected screen is in this list and was just
        // found shown, so at most one means that the earlier screen was really closed and not
        // merely covered.
        int screens = 0;
        for (const char* s :
             {"Canvas/Home", "Canvas/Mode", "Canvas/Difficulty", "Canvas/World", "Canvas/Levels", "Canvas/RaceLevels"})
          screens += shown(s);
        EXPECT_LE(screens, 1) << "one screen at a time";
        EXPECT_FALSE(shown("Garage/Showcase")) << "the garage is gone";
        // A second press shows that the way back was kept: from the garage to the strip, and from
        // there to the screen that had opened the strip.
        if (c.again) {
          if (pad)
            padTap(1);
          else
            tap(Key::Escape);
          EXPECT_TRUE(shown(c.again)) << "the back key again goes one more step";
        }
      } else {
        // The dialog is closed with Escape in the pad round too; the pad's part there is to open
        // it.
        tap(Key::Escape);
        EXPECT_FALSE(shown("Canvas/ExitDialog")) << "the back key again answers no";
      }
      next();
    }
  }
}

// On a fresh install the settings dialog's GHOST switch and the level agree: with a best run
// kept for level 1 (its proof ride to the finish) and nothing stored for the switch, it reads ON
// and the level shows the ghost; switched off in the dialog, it reads OFF and no ghost rides.
TEST_F(MainMenu, TheGhostSwitchShowsWhatTheLevelDoesWithABestRun) {
  // The best run: level 1's proof input ridden to the finish, kept by the game as it keeps any.
  const std::string kept = sl::test::tempDir("ghost_best");
  // Declared outside the block because the path must outlive the ride that wrote the file. The
  // ride and its engine are destroyed at the closing brace.
  std::string saved;
  {
    std::ifstream in(std::string(STUNTLINE_SOURCE_DIR) + "/assets/levels/proofs/level_01.txt");
    std::stringstream text;
    text << in.rdbuf();
    auto script = std::make_shared<ScriptedInput>(ScriptedInput::parse(text.str(), "level_01.txt"));
    CourseRideOptions o;
    o.level = 1;
    CourseRide ride(o, script);
    // The recording goes to a folder of its own, outside the test game's replays, so that each
    // case below can start from an untouched copy.
    ride.engine().system<ReplaySystem>().setFolder(kept);
    ride.engine().system<RunReplays>();
    // The limit is 60 * 180 = 10,800 frames, three minutes at 60 frames a second. A proof input
    // that no longer reaches the finish then fails the assertion below instead of looping forever.
    for (int f = 0; !ride.finished() && f < 60 * 180; ++f) ride.frame();
    ASSERT_TRUE(ride.finished());
    saved = ride.engine().system<RunReplays>().lastSaved();
  }
  // The ride ran a second engine in this process. Its statics are cleared once it is gone and
  // before the menu opens, so that the menu does not meet objects of the ride.
  resetStatics();
  ASSERT_FALSE(saved.empty()) << "the finished run was kept";
  // The file is read back and checked first: an unfinished run, or one without poses, would make
  // the ghost cases fail for a reason that has nothing to do with the switch.
  const Replay best = Replay::load(saved);
  ASSERT_TRUE(best.header.finished);
  ASSERT_GT(best.poseSamples(), 0u);
  struct Case {
    const char* name;
    // The switch starts ON with nothing stored, so one press reads OFF and two presses read ON
    // again, the second time from a stored value.
    int toggles;  // presses on the switch in the settings dialog
    bool on;
  };
  const Case cases[] = {{"fresh install", 0, true}, {"switched off", 1, false}, {"off, then on again", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().system<ReplaySystem>().setFolder(dir_ + "/replays");
    game().system<RunReplays>();
    // With the recursive option alone, copying onto an existing file throws, so each case needs a
    // replays folder that does not hold the run yet. The copy also has to be in place before
    // Level1 loads and looks for a ghost.
    std::filesystem::copy(kept, dir_ + "/replays", std::filesystem::copy_options::recursive);
    ASSERT_FALSE(store().hasKey(kGhostKey)) << "nothing stored for the switch";

    Menus_Script_Handler& m = menu();
    m.settingsDialoug(true);
    for (int i = 0; i < c.toggles; ++i) m.toggleGhost();
    frames(1);
    Object* label = find("Canvas/SettingsDialog/Card/Switches/Ghost/Label");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getComponent<Text>(), nullptr);
    EXPECT_EQ(label->getComponent<Text>()->text, c.on ? "GHOST\nON" : "GHOST\nOFF");
    m.settingsDialoug(false);

    // Level 1 through the menu, as the player picks it.
    m.playButton();
    m.PlayLevel(1);
    game().loadSceneNow("Level1");
    frames(30);
    Object* ghost = game().system<RunReplays>().ghost();
    // No ghost object and an inactive one both count as "no ghost", so the switched-off case
    // accepts either.
    EXPECT_EQ(ghost != nullptr && ghost->activeInHierarchy(), c.on);
    // An active object with no renderers under it would pass the check above and still be
    // invisible, so the meshes are looked for as well.
    if (ghost && c.on) {
      EXPECT_FALSE(ghost->getComponentsInChildren<MeshRenderer>().empty()) << "bike and rider drawn";
    }
    next();
  }
  std::filesystem::remove_all(kept);
}

// An open side dialog takes the back key for itself: the press closes the dialog and must not also
// reach the home screen, where it would open the exit dialog.
TEST_F(MainMenu, BackKeyClosesAnOpenSideDialogFirst) {
  struct Case {
    const char* dialog;
    void (*open)(Menus_Script_Handler&);
  };
  const Case cases[] = {
      {"Canvas/SettingsDialog", [](Menus_Script_Handler& m) { m.settingsDialoug(true); }},
      {"Canvas/RateDialog", [](Menus_Script_Handler& m) { m.RateUsDialgueActive(); }},
      {"Canvas/ControlsDialog", [](Menus_Script_Handler& m) { m.controlsDialog(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Menus_Script_Handler& m = menu();
    c.open(m);
    ASSERT_TRUE(shown(c.dialog));
    tap(Key::Escape);
    EXPECT_FALSE(shown(c.dialog));
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
    next();
  }
}

// The limit is inclusive: with 3 unlocked, level 3 plays and level 4 does not. A refused tap has
// no effect at all, not even the click that the locked race card gives.
TEST_F(MainMenu, PlayLevelOnlyOnUnlockedLevels) {
  struct Case {
    int unlocked, tapped;
    bool plays;
  };
  const Case cases[] = {{1, 2, false}, {1, 12, false}, {1, 1, true}, {3, 3, true}, {3, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlocked) + " unlocked, tapped " + std::to_string(c.tapped));
    store().setInt("Levels Unlocked", c.unlocked);
    Menus_Script_Handler& m = menu();
    m.modeButton();
    m.SinglePlayer_Mode();
    silence();
    m.PlayLevel(c.tapped);
    EXPECT_EQ(clicked(), c.plays);
    // The key is absent before the tap, so its mere presence tells whether the level was chosen;
    // the value is compared only where there should be one.
    EXPECT_EQ(store().hasKey("Selected Level"), c.plays);
    if (c.plays) {
      EXPECT_EQ(store().getInt("Selected Level", 0), c.tapped);
    }
    EXPECT_EQ(shown("Canvas/Levels"), !c.plays);
    EXPECT_EQ(shown("Garage/Showcase/Hud/Panel"), c.plays);
    // After a stunt level the garage's controller is on and the menu's is off, so just one of them
    // answers input. A race world is different: there both stay on, as the back key cases note.
    EXPECT_EQ(m.garageController()->enabled(), c.plays) << "the garage takes over";
    EXPECT_EQ(m.enabled(), !c.plays);
    next();
  }
}

// This goes through the pointer and the hit test, where the test above calls PlayLevel() directly.
// On a fresh install level 2 is locked, so its tap must neither store a level nor leave the strip.
TEST_F(MainMenu, LockedLevelTappedWithThePointerDoesNothing) {
  Menus_Script_Handler& m = menu();
  seconds(1.1);  // the loading screen of the menu's start is gone
  m.playButton();
  frames(15);  // the screen's rise has settled
  auto& ui = game().system<UiSystem>();
  Object* level2 = find("Canvas/Levels/StripFrame/Strip/Level2");
  UiRect r = ui.rectOf(*level2);
  // A button without a width would put the pointer on nothing, and the locked tap would then seem
  // to be ignored for the wrong reason.
  ASSERT_GT(r.w, 0);
  auto& raw = game().input().raw();
  raw.pointerX = r.centerX();
  raw.pointerY = r.y + r.h * 0.5f;
  // The button is held for two frames and released for two, so the interface sees the press and
  // the release in different frames.
  raw.mouse[0] = true;
  frames(2);
  raw.mouse[0] = false;
  frames(2);
  EXPECT_FALSE(store().hasKey("Selected Level"));
  EXPECT_TRUE(shown("Canvas/Levels"));
  // The same tap on level 1 chooses it.
  r = ui.rectOf(*find("Canvas/Levels/StripFrame/Strip/Level1"));
  raw.pointerX = r.centerX();
  raw.pointerY = r.y + r.h * 0.5f;
  raw.mouse[0] = true;
  frames(2);
  raw.mouse[0] = false;
  frames(2);
  // Level 1 answers to the very same steps. That shows the tap does land, and so it was the lock
  // that stopped level 2.
  EXPECT_EQ(store().getInt("Selected Level", 0), 1);
}

// Follows the choices from the menu through the garage into the scene and checks that they were
// stored: mode and level for a stunt ride, mode, opponent and season for a race. Both go by way of
// the second bike, so a garage that ignored the selection would show up.
TEST_F(MainMenu, SelectInEachModeReachesLevel1WithTheChoicesStored) {
  struct Case {
    const char* name;
    void (*go)(Menus_Script_Handler&);
    int mode;
  };
  const Case cases[] = {
      {"stunt",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.SinglePlayer_Mode();
         m.PlayLevel(2);
       },
       0},
      {"race",
       [](Menus_Script_Handler& m) {
         m.modeButton();
         m.MultiPlayer_Mode();
         m.Expert_Opponent();
         m.SnowSelect();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().setInt("Levels Unlocked", 2);
    // Ownership has to be stored for the second bike, or the garage would hold it as locked and
    // Select would not ride it.
    store().setInt("unLockCar2", 1);
    Menus_Script_Handler& m = menu();
    c.go(m);
    ASSERT_TRUE(shown("Garage/Showcase/Hud/Panel"));
    ASSERT_EQ(m.garageController(), VehicleSelection::instance.get()) << "on the menu's own object";
    VehicleSelection::instance->OnNextButton();  // bike 2, owned (stored below)
    VehicleSelection::instance->SelectButton();
    if (c.mode == 1) {
      EXPECT_TRUE(shown("Garage/CharacterSelect")) << "the race shows the rider first";
      // The rider's screen comes between Select and the loading screen in a race, so the test
      // waits it out; a stunt ride goes straight to loading.
      seconds(4.1);
    }
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_FALSE(m.leveload);
    // The loading screen covers the garage, which is still there beneath it.
    UiHit top = game().system<UiSystem>().hitTest(640, 360);
    ASSERT_NE(top.object, nullptr);
    // rfind() with start 0 finds a match at the very beginning or not at all, so a result of 0
    // means that the topmost object lies under Canvas/Loading.
    EXPECT_EQ(top.object->path().rfind("Canvas/Loading", 0), 0u) << top.object->path();
    // From its start value the bar fills within a third of a second.
    seconds(0.34);
    frames(1);
    EXPECT_EQ(game().activeSceneName(), "Level1");
    EXPECT_EQ(store().getInt("Mode", -1), c.mode);
    // Bikes are numbered from 0 here, so one step on from the first bike gives 1. The opponent and
    // season values below count the same way: the third choice is stored as 2.
    EXPECT_EQ(GameConstant::vehicle_no, 1);
    if (c.mode == 0) {
      EXPECT_EQ(store().getInt("Selected Level", 0), 2);
    } else {
      EXPECT_EQ(store().getInt("Deficulti_Level", -1), 2);
      EXPECT_EQ(store().getInt("Season_Level", -1), 2);
    }
    next();
  }
}

// The bar normally starts part filled and is done in about a third of a second; set to zero first,
// it has its whole length to go. The scene must still be the menu at 19.9 s and Level1 at 20.1 s.
TEST_F(MainMenu, LoadingBarFromZeroTakesTwentySeconds) {
  Menus_Script_Handler& m = menu();
  m.LOADINGSLIDER->setValue(0);
  m.GamePlaySceneLoad();
  seconds(19.9);
  EXPECT_EQ(game().activeSceneName(), "Main_Menu");
  seconds(0.2);
  frames(1);
  EXPECT_EQ(game().activeSceneName(), "Level1");
}

TEST_F(MainMenu, FlagsChooseTheOpeningScreen) {
  struct Case {
    bool home, mode;
    const char* screen;
    // The lock here tells which screen ran the level check. The home screen does not run it, so
    // the lock stays on although two levels are stored.
    bool raceLock;  // with two levels stored, the mode screen's level check lifts it
  };
  const Case cases[] = {
      {false, false, "Canvas/Home", true},
      {true, false, "Canvas/Home", true},
      {false, true, "Canvas/Mode", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    store().setInt("Levels Unlocked", 2);
    // The flags are read as the menu starts, so they must be set before menu() is called. With
    // neither of them set, the home screen opens.
    GameConstant::isHomeScreen = c.home;
    GameConstant::isModeScreen = c.mode;
    menu();
    EXPECT_TRUE(shown(c.screen));
    EXPECT_EQ(find("Canvas/Mode/RaceCard/Lock")->activeSelf(), c.raceLock);
    next();
  }
}

TEST_F(MainMenu, LoadingScreenCoversOnlyAShortBeatWhenTheMenuOpens) {
  // The scene is loaded directly because the test needs the menu's very first frames, while the
  // loading screen is still up.
  game().loadSceneNow("Main_Menu");
  auto* m = find("Menu")->getComponent<Menus_Script_Handler>();
  const float cover = m->loadScreenSeconds;
  EXPECT_GT(cover, 0.0f);
  EXPECT_LE(cover, 0.2f) << "nothing loads while the menu opens";
  frames(1);
  EXPECT_TRUE(shown("Canvas/Loading"));
  // The two checks stand about 0.05 s either side of the end: for a cover of 0.2 s the screen must
  // be up at 0.15 s and gone at 0.25 s.
  seconds(cover - 0.05);
  EXPECT_TRUE(shown("Canvas/Loading"));
  seconds(0.1);
  EXPECT_FALSE(shown("Canvas/Loading"));
  EXPECT_TRUE(logged("main menu: ready"));
}

// A finished video adds one level, held at 13, which is the 12 levels plus one: 12 becomes 13, 13
// stays, and an oversized 40 is brought down to 13. The offer goes away once all 12 are open, so
// it is hidden after 11 becomes 12.
TEST_F(MainMenu, RewardedVideoGrantsALevelOnlyWhileTheMenuListens) {
  struct Case {
    int stored;
    bool menuEnabled;
    int after;
    bool rewardedShown;
  };
  // The store never holds more than the levels shipped plus one (the last one done).
  const Case cases[] = {{1, true, 2, true},    {11, true, 12, false}, {3, false, 3, true},
                        {12, true, 13, false}, {13, true, 13, false}, {40, true, 13, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.menuEnabled ? " enabled" : " disabled"));
    store().setInt("Levels Unlocked", c.stored);
    Menus_Script_Handler& m = menu();
    m.playButton();
    // A disabled menu must not take the grant. The row expects 3 to stay 3, while the overlays and
    // the race lock keep the state they got when the strip opened.
    if (!c.menuEnabled) m.setEnabled(false);
    // Raised by hand, so the test covers the menu's answer to the event without showing an ad.
    AdsPlugin::onCompleteRewardedVideo.raise();
    EXPECT_EQ(store().getInt("Levels Unlocked", 0), c.after);
    // A count of 13 still means 12 open levels, hence the min(): 12 - 0 locked = 12.
    EXPECT_EQ(12 - lockedCount(m), std::min(c.after, 12));
    EXPECT_EQ(find("Canvas/Mode/RaceCard/Lock")->activeSelf(), c.after < 2);
    EXPECT_EQ(find("Canvas/Levels/Rewarded")->activeSelf(), c.rewardedShown);
    next();
  }
}

// The grant adds 2000 to the store, the menu's field and both labels: 12345 becomes 14345. The
// formats differ, and the spaces count: the menu label has three and drops the thousands comma
// after a grant, the garage label has one and uses the comma. A negative total must keep its sign.
TEST_F(MainMenu, XpLabels) {
  struct Case {
    int stored;
    const char* onOpen;
    const char* afterGrant;
    const char* garageAfterGrant;
  };
  const Case cases[] = {{0, "   0", "   2000", " 2,000"},
                        {12345, "   12,345", "   14345", " 14,345"},
                        {-2500, "   -2,500", "   -500", " -500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store().setInt("XP", c.stored);
    Menus_Script_Handler& m = menu();
    EXPECT_EQ(m.XPText->text, c.onOpen);
    m.UpdateXpUi();
    EXPECT_EQ(store().getInt("XP", 0), c.stored + 2000);
    EXPECT_EQ(m.xp, c.stored + 2000);
    EXPECT_EQ(m.XPText->text, c.afterGrant);
    EXPECT_EQ(m.XPText_garage->text, c.garageAfterGrant);
    next();
  }
}

TEST_F(MainMenu, QualityAppliedWhenTheMenuOpens) {
  struct Case {
    std::optional<int> stored;
    int level, aa;
    std::optional<int> marker;  // the one marker shown; none: all as the scene has them (hidden)
    int storedAfter;
  };
  const Case cases[] = {
      {std::nullopt, 3, 0, 1, 3}, {2, 2, 0, 0, 2}, {4, 4, 1, 2, 4},
      {0, 1, 0, std::nullopt, 0},  // ignored: the engine keeps the level it had
      {7, 1, 0, std::nullopt, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "fresh");
    if (c.stored) store().setInt("Quality", *c.stored);
    // A known level is set before the menu opens. The stored values 0 and 7 are out of range, and
    // finding level 1 afterwards shows that they were not applied.
    game().system<Renderer>().setQualityLevel(1);
    Menus_Script_Handler& m = menu();
    Renderer& r = game().system<Renderer>();
    EXPECT_EQ(r.qualityLevel(), c.level);
    EXPECT_EQ(r.antiAliasing(), c.aa);
    EXPECT_EQ(r.vSyncCount(), 0);
    // A fresh install gets the default of 3 written back. Values that are ignored stay in the
    // store as they were.
    EXPECT_EQ(store().getInt("Quality", -1), c.storedAfter);
    Button* rows[] = {m.lowButton.get(), m.mediumButton.get(), m.highButton.get()};
    // Levels 2, 3 and 4 light markers 0, 1 and 2. The test on c.marker comes first because an
    // empty optional must not be dereferenced; in those rows no marker may be lit.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i]->marker()->activeSelf(), c.marker && *c.marker == i) << i;
    next();
  }
}

TEST_F(MainMenu, SavedVolumesReachTheSliders) {
  struct Case {
    std::optional<float> master, music;
  };
  // The rows cover nothing stored, which reads as full volume, ordinary values, and the two ends.
  // A stored 0 must stay silent and not be taken for a missing value.
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{0.3f, 0.6f}, Case{0.0f, 1.0f}}) {
    if (c.master) store().setFloat("savedVolume", *c.master);
    if (c.music) store().setFloat("savedMusicVolume", *c.music);
    Menus_Script_Handler& m = menu();
    float master = c.master.value_or(1.0f), music = c.music.value_or(1.0f);
    EXPECT_FLOAT_EQ(m.volumeSilder_ref->value(), master);
    EXPECT_FLOAT_EQ(m.musicSilder_ref->value(), music);
    // The two volumes act in different places: the master is the listener's and so applies to all
    // sound, while the music value is set on the music channel alone.
    EXPECT_FLOAT_EQ(game().system<AudioSystem>().listenerVolume(), master);
    auto* musicChannel = SoundManager_Script::get()->channel(SoundManager_Script::kMusic);
    EXPECT_FLOAT_EQ(musicChannel->volume, music);
    EXPECT_TRUE(musicChannel->isPlaying());
    EXPECT_EQ(musicChannel->clip.path, SoundManager_Script::get()->mmSound.path);
    // Moving the slider is the sound manager's: it stores the value.
    m.volumeSilder_ref->setValue(0.25f);
    EXPECT_FLOAT_EQ(store().getFloat("savedVolume", -1), 0.25f);
    next();
  }
}

TEST_F(MainMenu, SettingsDialogAndComfortSwitches) {
  Menus_Script_Handler& m = menu();
  silence();
  m.settingsDialoug(false);
  EXPECT_FALSE(shown("Canvas/SettingsDialog"));
  EXPECT_TRUE(clicked()) << "closing a closed dialog still clicks";
  m.settingsDialoug(true);
  EXPECT_TRUE(shown("Canvas/SettingsDialog"));
  struct Case {
    const char* button;
    void (Menus_Script_Handler::*toggle)();
    bool onByDefault;
  };
  const std::string card = "Canvas/SettingsDialog/Card/Switches/";
  for (const Case& c : {Case{"Shake", &Menus_Script_Handler::toggleCameraShake, true},
                        Case{"LookAhead", &Menus_Script_Handler::toggleLookAhead, true},
                        Case{"Ghost", &Menus_Script_Handler::toggleGhost, true},
                        Case{"ReducedMotion", &Menus_Script_Handler::toggleReducedMotion, false},
                        Case{"GasToggle", &Menus_Script_Handler::toggleGasLatch, false}}) {
    SCOPED_TRACE(c.button);
    Object* marker = find(card + c.button + "/Marker");
    Text* label = find(card + c.button + "/Label")->getComponent<Text>();
    auto says = [&](bool on) {
      const std::string state = on ? "\nON" : "\nOFF";
      const std::string& t = label->text;
      // The size is compared first, since subtracting from a shorter text would wrap round to a
      // huge unsigned start and compare() would throw. The line break is part of the ending, so
      // the state must stand on a line of its own.
      return t.size() >= state.size() && t.compare(t.size() - state.size(), std::string::npos, state) == 0;
    };
    EXPECT_EQ(marker->activeSelf(), c.onByDefault);
    EXPECT_TRUE(says(c.onByDefault)) << label->text;
    const Vec3 box = find(card + c.button)->getComponent<RectTransform>()->size;
    // The text is measured in the default state here, before the presses below change the label's
    // second line.
    EXPECT_LE(label->preferredWidth(), box.x) << "each line fits the switch";
    EXPECT_LE(label->preferredHeight(), box.y);
    // Three presses go to the other state, back, and over again. Each switch is therefore left
    // opposite to its default, and the stored values checked after the loop depend on that.
    for (bool on : {!c.onByDefault, c.onByDefault, !c.onByDefault}) {
      (m.*c.toggle)();
      EXPECT_EQ(marker->activeSelf(), on);
      EXPECT_TRUE(says(on)) << label->text;
    }
  }
  // Shake is stored as a float, the other switches as whole numbers. The -1 given as the default
  // would show a key that was never written.
  EXPECT_FLOAT_EQ(store().getFloat("cameraShake", -1), 0.0f);
  EXPECT_EQ(store().getInt("lookAhead", -1), 0);
  EXPECT_EQ(store().getInt("ghost", -1), 0);
  // The keys the riding camera and the bike read as a ride starts.
  EXPECT_EQ(store().getInt(CameraLookAhead::kReducedMotionKey, -1), 1);
  EXPECT_EQ(store().getInt(Motorcycle_Controller::kGasToggleKey, -1), 1);
  // A stored state shows when the dialog opens again.
  m.settingsDialoug(false);
  m.settingsDialoug(true);
  EXPECT_FALSE(find(card + "Ghost/Marker")->activeSelf());
  EXPECT_EQ(find(card + "Ghost/Label")->getComponent<Text>()->text, "GHOST\nOFF");
  EXPECT_EQ(find(card + "ReducedMotion/Label")->getComponent<Text>()->text, "REDUCED MOTION\nON");
}

// The pad reaches the new rows through the focus ring: the d-pad walks the card row by row and
// A presses what the ring holds, the first press only showing the ring.
TEST_F(MainMenu, TheRidingSwitchesAndTheDeadZoneAnswerThePad) {
  Menus_Script_Handler& m = menu();
  m.settingsDialoug(true);
  frames(1);
  constexpr int kA = 0, kUp = 11, kDown = 12, kRight = 14;
  // Three presses of A give the three results below: both switches turned on and the dead zone one
  // step down, from 15 to 10. The path depends on the card's layout, so moving or adding a row
  // means a new sequence here.
  for (int b : {kDown, kDown, kDown, kDown, kRight, kRight, kA, kDown, kA, kUp, kUp, kA}) padTap(b);
  EXPECT_EQ(store().getInt(CameraLookAhead::kReducedMotionKey, 0), 1);
  EXPECT_EQ(store().getInt(Motorcycle_Controller::kGasToggleKey, 0), 1);
  EXPECT_EQ(store().getInt(Motorcycle_Controller::kPadDeadZoneKey, 0), 10);
  EXPECT_EQ(find("Canvas/SettingsDialog/Card/Switches/GasToggle/Label")->getComponent<Text>()->text, "TAP FOR GAS\nON");
  // Reduced motion acts in the menu at once: the next screen appears in place, not rising.
  game().system<TweenSystem>();  // the game installs it at start; this fixture on demand
  m.settingsDialoug(false);
  m.modeButton();
  // No frame has run since modeButton(), so a height of exactly 0 means that the screen was put in
  // place at once.
  EXPECT_EQ(find("Canvas/Mode")->transform().localPosition().y, 0.0f);
  m.toggleReducedMotion();
  m.backButton();
  frames(20);
  m.modeButton();
  // Read before a frame runs, with reduced motion switched off again: the screen is still below
  // its resting place at the start of its rise.
  EXPECT_LT(find("Canvas/Mode")->transform().localPosition().y, 0.0f) << "with motion, screens rise into place";
}

// The stick's dead zone moves in steps of 5 within 5..40 %, is stored where the bike reads it
// and says what the bike uses; an odd or damaged stored value reads as the bike holds it.
TEST_F(MainMenu, TheDeadZoneStepsWithinItsRangeAndSaysWhatTheBikeUses) {
  Menus_Script_Handler& m = menu();
  m.settingsDialoug(true);
  Text* value = find("Canvas/SettingsDialog/Card/Steps/DeadZone/Value")->getComponent<Text>();
  EXPECT_EQ(value->text, "15 %") << "the bike's default";
  struct Case {
    int stored;
    int dir, steps;
    const char* shows;
    int after;
  };
  // A step goes to the next multiple of 5 and is then held in range. 17 up gives 20, not 22. Down
  // four times from 15 gives 10, 5, 5, 5; up nine times reaches 40 after five and stays. From
  // outside the range, one step lands on the nearer end: 90 gives 40 and -30 gives 5.
  for (const Case& c : {Case{15, -1, 1, "10 %", 10}, Case{15, -1, 4, "5 %", 5}, Case{15, 1, 9, "40 %", 40},
                        Case{17, 1, 1, "20 %", 20}, Case{90, -1, 1, "40 %", 40}, Case{-30, 1, 1, "5 %", 5}}) {
    SCOPED_TRACE(std::to_string(c.stored) + " stepped " + std::to_string(c.dir * c.steps));
    // The value is written behind the open dialog, so the step has to start from the store and not
    // from the number on the label.
    store().setInt(Motorcycle_Controller::kPadDeadZoneKey, c.stored);
    for (int i = 0; i < c.steps; ++i) m.stepPadDeadZone(c.dir);
    EXPECT_EQ(value->text, c.shows);
    EXPECT_EQ(store().getInt(Motorcycle_Controller::kPadDeadZoneKey, -1), c.after);
  }
  // Opening the card only shows a stored value and does not pull it into the range; the same 90
  // came down to 40 above because a step was taken.
  store().setInt(Motorcycle_Controller::kPadDeadZoneKey, 90);
  m.settingsDialoug(false);
  m.settingsDialoug(true);
  EXPECT_EQ(value->text, "90 %") << "a value set outside the card shows as the bike uses it";
}

TEST_F(MainMenu, LinksOpenTheBuildsAddresses) {
  struct Case {
    void (Menus_Script_Handler::*op)();
    const char* address;
  };
  const Case cases[] = {
      {&Menus_Script_Handler::privacyButton_Click, "https://stuntline.example.org/privacy"},
      {&Menus_Script_Handler::rateUSButton, "https://stuntline.example.org/store/stuntline"},
      {&Menus_Script_Handler::moreAppsButton, "https://stuntline.example.org/store"},
  };
  Menus_Script_Handler& m = menu();
  // The rate dialog is opened before the links so that the test can tell that following the rating
  // link does not close it.
  m.RateUsDialgueActive();
  for (const Case& c : cases) {
    opened_.clear();
    silence();
    (m.*c.op)();
    // Exactly one address per press; the assertion also guards the access to the first element on
    // the next line.
    ASSERT_EQ(opened_.size(), 1u) << c.address;
    EXPECT_EQ(opened_[0], c.address);
    EXPECT_TRUE(clicked());
  }
  EXPECT_TRUE(shown("Canvas/RateDialog")) << "rating leaves the dialog open";
  m.not_now_rate();
  EXPECT_FALSE(shown("Canvas/RateDialog"));
}

// Quitting is a request the game records, so the test can go on and read it. No must leave it
// unset, and Yes is pressed through its real button, which also tests that the scene connects it.
TEST_F(MainMenu, ExitDialogYesQuitsNoCloses) {
  Menus_Script_Handler& m = menu();
  tap(Key::Escape);
  ASSERT_TRUE(shown("Canvas/ExitDialog"));
  m.no();
  EXPECT_FALSE(shown("Canvas/ExitDialog"));
  EXPECT_FALSE(game().quitRequested());
  tap(Key::Escape);
  find("Canvas/ExitDialog/Card/Yes")->getComponent<Button>()->click();
  EXPECT_TRUE(game().quitRequested());
}

}  // namespace
}  // namespace sl::game

namespace sl::game {
namespace {

using namespace sl::game::testing;
using MenuBanners = FrontEnd;

// The banner belongs to the home screen: it goes when the strip opens and returns with the back
// button. With the remote switch at 0 it is not even created, so there is nothing to hide.
TEST_F(MenuBanners, AHouseBannerOnTheHomeScreenWhenTheSwitchAllows) {
  struct Case {
    int remoteSwitch;
    bool banner;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.remoteSwitch);
    store().setInt("RemoteConfigCheck", c.remoteSwitch);
    auto house = std::make_unique<HouseAdService>(0.05f, 1.0f);
    // The plain pointer is taken before the move because the hub owns the service from the next
    // line on. It is used only within this round, before next().
    HouseAdService* h = house.get();
    game().system<ServicesHub>().setAds(std::move(house));
    game().loadSceneNow("Consent");
    frames(1);
    // The ad service must already be in the hub when the plugin starts, and the plugin must have
    // started before the menu opens and wants its banner.
    AdsPlugin::get()->initiliazePlugin(false);
    Menus_Script_Handler& m = menu();
    seconds(0.3);
    const std::string id = MediationSettings::ExtraBigbannerLeftAdUnitId;
    // The same id is used for all the questions below, so an empty one would make the answers say
    // nothing about the real banner.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(h->hasBanner(id), c.banner);
    EXPECT_EQ(h->bannerVisible(id), c.banner) << "home";
    m.playButton();
    seconds(0.3);
    EXPECT_FALSE(h->bannerVisible(id)) << "the home screen takes its banner along";
    m.backButton();
    seconds(0.3);
    EXPECT_EQ(h->bannerVisible(id), c.banner) << "home again";
    if (c.banner) {
      EXPECT_EQ(h->bannerPosition(id), AdPosition::BottomLeft);
    }
    next();
  }
}

}  // namespace
}  // namespace sl::game

namespace sl::game {
namespace {

using namespace sl::game::testing;
using MenuKeys = FrontEnd;

// Enter all the way through: the garage opens with the focus on its ride button, so the next
// Enter rides instead of going back.
TEST_F(MenuKeys, EnterThroughTheMenusRidesTheBikeTheGarageOpensOn) {
  menu();
  auto* focus = game().findComponent<MenuFocus>();
  ASSERT_NE(focus, nullptr);
  tap(Key::Down);  // the first key shows the focus (on PLAY)
  tap(Key::Return);
  ASSERT_TRUE(shown("Canvas/Mode"));
  tap(Key::Return);  // the first card: STUNT
  ASSERT_TRUE(shown("Canvas/Levels"));
  // The level is chosen by a direct call; what is tested from here on is where the focus lands
  // when the garage takes over.
  Menus_Script_Handler::msh->PlayLevel(1);
  frames(2);
  ASSERT_TRUE(shown("Garage/Showcase/Hud/Panel"));
  ASSERT_NE(focus->focused(), nullptr);
  // Checked as a path prefix, so the focus may be on the anchor itself or on a button under it.
  EXPECT_EQ(focus->focused()->object().path().rfind("Garage/Showcase/Hud/SelectAnchor", 0), 0u)
      << focus->focused()->object().path();
  tap(Key::Return);
  EXPECT_TRUE(shown("Canvas/Loading")) << "Enter rode";
  EXPECT_FALSE(Menus_Script_Handler::msh->leveload);
}

}  // namespace
}  // namespace sl::game

namespace sl::game {
namespace {

using namespace sl::game::testing;
using MenuLayout = FrontEnd;

// Each mode card's title reads inside its card (a long one on two lines) and above the words
// under it, at the plain size and at the largest on the smallest window.
TEST_F(MenuLayout, TheModeCardTitlesFitTheirCards) {
  menu().modeButton();
  frames(2);
  UiSystem& ui = game().system<UiSystem>();
  struct Size {
    int w, h, pct;
  };
  // The second size is the hard case: half as large again on the smaller window, where a long
  // title has the least room.
  for (const Size& k : {Size{1280, 720, 100}, Size{800, 600, 150}}) {
    store().setInt(kUiScaleKey, k.pct);
    for (const char* card : {"StuntCard", "RaceCard", "RaceLevelsCard"}) {
      SCOPED_TRACE(std::string(card) + " at " + std::to_string(k.w) + "x" + std::to_string(k.h));
      const std::string at = std::string("Canvas/Mode/") + card;
      Object* label = find(at + "/Label");
      Object* body = find(at + "/Body");
      ASSERT_NE(label, nullptr);
      ASSERT_NE(body, nullptr);
      // The rectangles are worked out for the window size passed in. The card is measured by its
      // box, the title and body by what they draw, since text can spill out of its own box.
      const UiRect c = ui.rectOf(*find(at), k.w, k.h);
      const UiRect t = ui.drawnRectOf(*label, k.w, k.h);
      const UiRect b = ui.drawnRectOf(*body, k.w, k.h);
      // An empty title would pass the checks for lying inside the card, so it must first have a
      // width.
      EXPECT_GT(t.w, 0.0f) << "the title draws";
      EXPECT_GE(t.x, c.x) << "inside its card";
      EXPECT_LE(t.x + t.w, c.x + c.w) << "inside its card";
      EXPECT_LE(t.y + t.h, c.y + c.h) << "inside its card";
      // Heights grow upwards here: the title's lower edge has to be at or above the upper edge of
      // the description.
      EXPECT_GE(t.y, b.y + b.h) << "above its description";
    }
  }
  // The scale is a stored setting, so the enlarged value is put back to the default at the end.
  store().setInt(kUiScaleKey, kUiScaleDefault);
}

}  // namespace
}  // namespace sl::game
