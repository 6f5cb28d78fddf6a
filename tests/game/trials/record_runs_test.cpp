// The replays behind the records: a finished ride that makes the records is kept beside them,
// can be chosen as the level's ghost (and then rides as it), and a chosen file that is gone or
// a choice that names something else falls back to the best run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "game/replay/run_replays.h"
#include "game/stunt/course/course_ride.h"
#include "game/trials/record_runs.h"
#include "support/process.h"

namespace sl::game::trials {
namespace {

namespace fs = std::filesystem;

TEST(RecordRuns, AFinishedRideIsKeptBesideItsRecordAndCanBeTheGhost) {
  const std::string replays = sl::test::tempDir("record_runs");
  std::ifstream in(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs" / "level_01.txt");
  std::stringstream text;
  text << in.rdbuf();
  auto script = std::make_shared<ScriptedInput>(ScriptedInput::parse(text.str(), "level_01.txt"));
  CourseRideOptions o;
  o.level = 1;
  CourseRide ride(o, script);
  Engine& e = ride.engine();
  e.system<ReplaySystem>().setFolder(replays);
  e.system<RunReplays>();
  for (int f = 0; !ride.finished() && f < 60 * 180; ++f) ride.frame();
  ASSERT_TRUE(ride.finished());
  for (int f = 0; f < 30; ++f) ride.frame();
  const std::string level = stuntLevelKey(1);
  const auto records = loadRecords(e.settings(), level);
  ASSERT_EQ(records.size(), 1u);
  const std::string file = recordFile(e, level, records[0]);
  ASSERT_FALSE(file.empty()) << "no replay beside the record";
  const Replay kept = Replay::load(file);
  EXPECT_TRUE(kept.header.finished);
  EXPECT_EQ(stepsToCentis(rideSteps(kept), kept.header.fixedDeltaTime), records[0].centis);

  // Nothing chosen: the best run. Chosen: the record's file, for its own level only.
  const std::string best = e.system<RunReplays>().bestRunFile(runLevelName(kept.header));
  ASSERT_FALSE(best.empty());
  EXPECT_EQ(chosenGhost(e, best), best);
  chooseGhost(e, level, records[0]);
  EXPECT_EQ(chosenGhost(e, best), file);
  e.settings().setInt("Selected Level", 2);
  EXPECT_EQ(chosenGhost(e, best), best);
  e.settings().setInt("Selected Level", 1);
  for (const char* hostile : {"stunt 1|../../settings.db", "stunt 1|", "stunt 1", "stunt 1|1-2-3.slreplay"}) {
    e.settings().setString(kGhostChoiceKey, hostile);
    EXPECT_EQ(chosenGhost(e, best), best) << hostile;
  }
  chooseGhost(e, level, records[0]);
  fs::remove(file);
  EXPECT_EQ(chosenGhost(e, best), best);  // the file went
}

}  // namespace
}  // namespace sl::game::trials
