// MY LEVELS on the real main menu, headless: the empty card says how to make a level; a proven
// level is listed, played through the garage into the gameplay scene's level slot and ridden to
// the finish with scripted gas, its time kept under its own key; export writes the shared file
// and IMPORT brings one in through the game's own binary.
#include "game/frontend/my_levels_card.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/replay/replay_system.h"
#include "engine/scene/scene_loader.h"
#include "frontend_fixture.h"
#include "game/garage/vehicle_selection.h"
#include "game/levels/user_level_fixture.h"
#include "game/replay/run_replays.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/records_card.h"
#include "game/trials/trial_records.h"

namespace sl::game::testing {
namespace {

namespace fs = std::filesystem;

// Tests for the player's own level list, all working in one data folder, dir_, which holds the
// levels, import, export and replays folders. The order of calls matters: saveLevel first, then
// gameWithFolders to start the game on that folder, then menu(), and DataIatialize to bring up the
// level screen before the card is opened.
class MyLevels : public FrontEnd {
 protected:
  // Asking for RunReplays is what brings it into being here, so it is in place before any scene
  // loads and the first ride is already kept.
  Engine& gameWithFolders() {
    Engine& e = game();
    e.system<ReplaySystem>().setFolder(dir_ + "/replays");
    e.system<RunReplays>();  // the game keeps every run, as it starts
    return e;
  }
  // Looked up afresh on each call, because a test that leaves the menu and comes back meets a new
  // card with the reloaded scene. Throws when there is none, as a reference cannot stand for a
  // missing card.
  MyLevelsCard& card() {
    Object* m = find("Menu");
    auto* c = m ? m->getComponent<MyLevelsCard>() : nullptr;
    if (!c) throw std::runtime_error("no MyLevelsCard on Menu");
    return *c;
  }
  // Rows count from 1, as the objects in the scene do, while exportRow and play on the card count
  // from 0: row(1) is the level that play(0) starts.
  std::string row(int i) {
    return game().find("Canvas/MyLevelsDialog/Card/Row" + std::to_string(i))->getComponent<Text>()->text;
  }
  // Saved before the game starts: proving rides a game of its own in this process.
  void saveLevel(const std::string& name) {
    levels::UserLevels lib(dir_, "", levels::test::shippedRules());
    const auto s = lib.saveProven(name, levels::test::twoObstacleLevel(), levels::test::kHoldGasProof);
    // A failed assert returns from this helper only; the calling test runs on and then fails on
    // its empty list.
    ASSERT_TRUE(s.ok) << s.message;
    resetStatics();
  }
};

TEST_F(MyLevels, EmptyCardSaysHowToMakeALevel) {
  gameWithFolders();
  Menus_Script_Handler& m = menu();
  m.DataIatialize();
  ASSERT_TRUE(shown("Canvas/Levels/MyLevelsAnchor/MyLevels"));
  card().open();
  EXPECT_TRUE(card().isOpen());
  EXPECT_TRUE(card().shown().empty());
  ASSERT_TRUE(shown("Canvas/MyLevelsDialog/Card/Empty"));
  const std::string says = game().find("Canvas/MyLevelsDialog/Card/Empty")->getComponent<Text>()->text;
  EXPECT_NE(says.find("CREATE"), std::string::npos) << says;
  // The card names the full path of this game's own import folder, so the text has to follow the
  // data folder.
  EXPECT_NE(says.find(dir_ + "/import"), std::string::npos) << says;
  for (int i = 1; i <= MyLevelsCard::kRows; ++i) {
    EXPECT_FALSE(shown("Canvas/MyLevelsDialog/Card/Play" + std::to_string(i)));
    EXPECT_EQ(row(i), "");
  }
  // With nothing to import no job is started: importing() is false straight after the call, and
  // the status line says where the files belong.
  card().importLevels();
  EXPECT_FALSE(card().importing());
  EXPECT_NE(card().statusText().find("Put .stuntlevel files in"), std::string::npos) << card().statusText();
  tap(Key::Escape);
  EXPECT_FALSE(card().isOpen()) << "the back key closes the card";
  EXPECT_TRUE(shown("Canvas/Levels")) << "and only the card";
}

TEST_F(MyLevels, AProvenLevelIsPlayedFromTheCardToTheFinishUnderItsOwnName) {
  saveLevel("hill-run");
  gameWithFolders();
  // Records of shipped level 1 stay as they are.
  trials::recordFinish(store(), trials::stuntLevelKey(1), trials::RunRecord{99999, 0, 0, 0}, nullptr);
  Menus_Script_Handler& m = menu();
  m.DataIatialize();
  // The list is expected to hold the saved level as soon as the card opens, with no frame run in
  // between.
  card().open();
  ASSERT_EQ(card().shown().size(), 1u);
  EXPECT_FALSE(shown("Canvas/MyLevelsDialog/Card/Empty"));
  EXPECT_NE(row(1).find("hill-run  \u00b7  FOREST  \u00b7  GOLD "), std::string::npos) << row(1);
  EXPECT_TRUE(shown("Canvas/MyLevelsDialog/Card/Play1"));
  EXPECT_FALSE(shown("Canvas/MyLevelsDialog/Card/Play2"));

  card().exportRow(0);
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/export/hill-run.stuntlevel"));
  EXPECT_NE(card().statusText().find(dir_ + "/export/hill-run.stuntlevel"), std::string::npos)
      << "says where: " << card().statusText();

  card().play(0);
  EXPECT_FALSE(card().isOpen());
  ASSERT_TRUE(shown("Garage/Showcase/Hud/Panel")) << "through the garage like a shipped level";
  VehicleSelection::instance->SelectButton();
  seconds(0.4);
  frames(1);
  ASSERT_EQ(game().activeSceneName(), "Level1");
  Object* slot = game().find("Levels/Level_01");
  ASSERT_NE(slot, nullptr);
  // The player's level rides in the slot of shipped level 1, with only the slot's template
  // pointing elsewhere. That is why the checks below make sure nothing is recorded as level 1.
  EXPECT_EQ(slot->lazyTemplate(), dir_ + "/levels/hill-run.json") << "the level slot plays the player's file";
  ASSERT_NE(game().find("Levels/Level_01/Ground"), nullptr);
  EXPECT_EQ(game().find("Hud/LevelLabel")->getComponent<Text>()->text, "HILL-RUN");

  // Set in the raw input state and not released, so the gas stays down for the whole ride.
  game().input().raw().keys[static_cast<std::size_t>(Key::Up)] = true;
  GameplayManger* gm = GameplayManger::inst.get();
  ASSERT_NE(gm, nullptr);
  // Steps frame by frame and stops at the finish, for at most 60 * 50 = 3000 frames, which is 50
  // seconds of game time. The assert after it tells a finish from running out of time.
  for (int i = 0; i < 60 * 50 && gm->phase() != GameplayManger::Phase::Completed; ++i) game().runFrame(1.0 / 60);
  ASSERT_EQ(gm->phase(), GameplayManger::Phase::Completed);
  EXPECT_GT(trials::bestTime(store(), trials::userLevelKey("hill-run")), 0);
  EXPECT_EQ(trials::bestTime(store(), trials::stuntLevelKey(1)), 99999) << "level 1's best untouched";
  // The fallback of 1 makes an unlock count that was never written pass as well as a stored 1.
  EXPECT_EQ(store().getInt("Levels Unlocked", 1), 1) << "no shipped level opened by a player's level";
  EXPECT_FALSE(gm->nextButton && gm->nextButton->activeSelf()) << "no next level after a player's level";

  // RECORDS on the complete dialog: back to the menu with MY LEVELS open, the best time shown.
  auto* link = game().findComponent<RecordsLink>();
  ASSERT_NE(link, nullptr);
  link->open();
  // The scene changes some frames after the request, so this waits up to 300 frames for it; the
  // three frames that follow let the new menu open the card.
  for (int i = 0; i < 300 && game().activeSceneName() != "Main_Menu"; ++i) frames(1);
  frames(3);
  ASSERT_EQ(game().activeSceneName(), "Main_Menu");
  EXPECT_FALSE(GameConstant::playsUserLevel()) << "the menu plays shipped levels until one is chosen";
  EXPECT_TRUE(card().isOpen());
  EXPECT_TRUE(shown("Canvas/Levels"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/replays/Level1-user-hill-run")) << "its runs kept under its own name";
  EXPECT_FALSE(fs::exists(dir_ + "/replays/Level1-1"));
  // The kept run replays on the player's level, step for step, in the game's binary.
  const auto replayed = sl::test::run({STUNTLINE_BINARY, "--headless", "--data-dir", dir_, "--replay",
                                       dir_ + "/replays/Level1-user-hill-run/1.slreplay"},
                                      120);
  EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_NE(replayed.err.find("playing the player's level hill-run"), std::string::npos) << replayed.err;
  // The expected text is built from the stored time, so the check holds whatever time the ride
  // took.
  EXPECT_NE(row(1).find("BEST " + trials::formatRideTime(trials::bestTime(store(), trials::userLevelKey("hill-run")))),
            std::string::npos)
      << row(1);
}

TEST_F(MyLevels, ImportRunsTheGamesBinaryAndListsTheLevel) {
  saveLevel("origin");
  {
    levels::UserLevels lib(dir_, "", levels::test::shippedRules());
    ASSERT_TRUE(lib.exportLevel("origin").ok);
    std::ifstream in(dir_ + "/export/origin.stuntlevel");
    nlohmann::json doc = nlohmann::json::parse(in);
    // The exported file is given a second name, so the import adds a level beside origin and the
    // list grows from one to two.
    doc["name"] = "copy";
    fs::create_directories(dir_ + "/import");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import reads it.
    std::ofstream(dir_ + "/import/copy.stuntlevel") << doc.dump();
    std::ofstream(dir_ + "/import/junk.stuntlevel") << "junk";
  }
  // The import runs a separate program. The usual path, /proc/self/exe, would be the test program
  // in this process, so the game's binary is named instead.
  LevelJob::program = STUNTLINE_BINARY;
  gameWithFolders();
  menu().DataIatialize();
  card().open();
  ASSERT_EQ(card().shown().size(), 1u);
  card().importLevels();
  ASSERT_TRUE(card().importing()) << card().statusText();
  EXPECT_NE(card().statusText().find("Importing"), std::string::npos);
  // The job runs in real time in its own process, so frames alone would race past it. Each turn
  // runs one frame, then sleeps 10 ms, which gives the import at least 60 seconds before the
  // assert below fails.
  for (int i = 0; i < 6000 && card().importing(); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(card().importing());
  ASSERT_EQ(card().shown().size(), 2u) << card().statusText();
  EXPECT_EQ(card().shown()[0].name, "copy");
  EXPECT_NE(card().statusText().find("junk.stuntlevel"), std::string::npos) << "the refusal named";
  EXPECT_NE(card().statusText().find("Imported copy"), std::string::npos) << card().statusText();
  EXPECT_NE(card().statusText().find("Refused junk.stuntlevel: not a shared level"), std::string::npos)
      << card().statusText();
  // An imported file is taken out of the import folder, while a refused one stays where the player
  // put it.
  EXPECT_FALSE(fs::exists(dir_ + "/import/copy.stuntlevel"));
  EXPECT_TRUE(fs::exists(dir_ + "/import/junk.stuntlevel"));
  // The path is static and outlives this test, so it is put back for the tests that follow in the
  // same process.
  LevelJob::program = "/proc/self/exe";
}

}  // namespace
}  // namespace sl::game::testing
