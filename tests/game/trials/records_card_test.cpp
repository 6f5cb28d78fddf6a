// The records card of the menu on the real Main_Menu scene: rows as kept, best first; RACE and
// WATCH only where the run's replay is there; the arrows walk the levels; RACE makes the run
// the level's ghost and plays the level; the complete dialog's way back opens the strip with
// the card on the level just finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../frontend/frontend_fixture.h"
#include "engine/replay/replay_system.h"
#include "game/trials/record_runs.h"
#include "game/trials/records_card.h"

namespace sl::game::testing {
namespace {

namespace fs = std::filesystem;
using trials::RunRecord;

class RecordsCardTest : public FrontEnd {
 protected:
  std::string row(int i) {
    Object* o = find("Canvas/RecordsDialog/Card/Row" + std::to_string(i));
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : std::string("<none>");
  }
  // Two runs of level 2 with their replays, a faster third whose replay is gone.
  void keepRuns() {
    game().system<ReplaySystem>().setFolder(dir_ + "/replays");
    store().setInt("Levels Unlocked", 3);
    const std::string level = trials::stuntLevelKey(2);
    const RunRecord runs[] = {{6400, 120, 0, 1767312000}, {6100, 90, 2, 1767398400}, {5900, 10, 1, 1767484800}};
    for (const RunRecord& r : runs) trials::recordFinish(store(), level, r, nullptr);
    const std::string folder = trials::recordsFolder(game(), level);
    fs::create_directories(folder);
    for (int i = 0; i < 2; ++i) std::ofstream(fs::path(folder) / trials::recordFileName(runs[i])) << "run";
  }
  RecordsCard& card() {
    auto* c = find("Menu")->getComponent<RecordsCard>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
};

TEST_F(RecordsCardTest, RowsButtonsAndLevels) {
  keepRuns();
  store().setInt("Selected Level", 2);
  Menus_Script_Handler& m = menu();
  m.playButton();
  m.SinglePlayer_Mode();
  card().open();
  frames(1);
  ASSERT_TRUE(shown("Canvas/RecordsDialog"));
  EXPECT_EQ(card().level(), 2);
  EXPECT_NE(row(1).find("1.  00:59.00  \u00b7  10 PTS  \u00b7  BIKE 2"), std::string::npos) << row(1);
  EXPECT_NE(row(2).find("2.  01:01.00"), std::string::npos) << row(2);
  EXPECT_NE(row(3).find("3.  01:04.00"), std::string::npos) << row(3);
  EXPECT_EQ(row(4), "");
  const bool race[] = {false, true, true, false, false};  // the fastest run's replay is gone
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shown("Canvas/RecordsDialog/Card/Race" + std::to_string(i + 1)), race[i]) << i;
    EXPECT_EQ(shown("Canvas/RecordsDialog/Card/Watch" + std::to_string(i + 1)), race[i]) << i;
  }
  card().step(1);
  frames(1);
  EXPECT_EQ(card().level(), 3);
  EXPECT_NE(row(1).find("No finished run"), std::string::npos);
  EXPECT_FALSE(shown("Canvas/RecordsDialog/Card/Race1"));
  card().step(-1);
  card().step(-1);
  card().step(-1);
  EXPECT_EQ(card().level(), 12);  // round from the first to the last
  card().close();
  frames(1);
  EXPECT_FALSE(shown("Canvas/RecordsDialog"));
  // Open again, the back key closes the card and leaves the strip where it was.
  card().open();
  frames(1);
  tap(Key::Escape);
  EXPECT_FALSE(shown("Canvas/RecordsDialog"));
  EXPECT_TRUE(shown("Canvas/Levels"));
  tap(Key::Escape);
  EXPECT_FALSE(shown("Canvas/Levels"));  // then it goes back a screen as before
}

TEST_F(RecordsCardTest, RaceMakesTheRunTheGhostAndPlaysTheLevel) {
  keepRuns();
  Menus_Script_Handler& m = menu();
  m.playButton();
  m.SinglePlayer_Mode();
  card().openLevel(2);
  card().race(1);  // the second row: 01:01.00
  EXPECT_EQ(store().getString(trials::kGhostChoiceKey), "stunt 2|6100-1767398400.slreplay");
  EXPECT_EQ(store().getInt("Selected Level"), 2);
  EXPECT_EQ(trials::chosenGhost(game(), "best"),
            (fs::path(trials::recordsFolder(game(), "stunt 2")) / "6100-1767398400.slreplay").string());
  // WATCH hands the row's replay to the theatre and goes there.
  card().openLevel(2);
  EXPECT_TRUE(trials::watchRecord(game(), "stunt 2", card().shown()[1]));
  EXPECT_EQ(store().getString(trials::kTheatreReplayKey), "replays/records/stunt-2/6100-1767398400.slreplay");
}

TEST_F(RecordsCardTest, BackFromTheCompleteDialogTheCardOpensOnThatLevel) {
  keepRuns();
  RecordsCard::openOnStart = 2;
  menu();
  frames(2);
  EXPECT_TRUE(shown("Canvas/Levels"));
  EXPECT_TRUE(shown("Canvas/RecordsDialog"));
  EXPECT_EQ(card().level(), 2);
  EXPECT_EQ(RecordsCard::openOnStart, 0);
}

}  // namespace
}  // namespace sl::game::testing
