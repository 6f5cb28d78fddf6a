// Replays of races and of restarted attempts, on the real gameplay scene with real Bullet,
// headless: a race level and the two-racer race (its track drawn from the replay's seed) play
// back bit for bit at 30, 60 and 144 frames a second, whatever the player's store says; an
// attempt begun with R after another plays back like a first attempt; and each is kept in the
// folder of its own mode, level, world and difficulty.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/replay/replay_system.h"
#include "game/race/race_fixture.h"
#include "game/replay/proof_replay.h"
#include "game/replay/run_replays.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game::testing {
namespace {

struct Recorded {
  Replay replay;
  std::uint64_t finalState = 0;
  int track = 0;  // the race level the race manager rode
};

// The gameplay scene in a race mode as the game starts it: the run recorder up before the
// scene's first frame (so the attempt is recorded from its first step), the store set as the
// menus leave it.
std::unique_ptr<Engine> raceEngine(const RaceStart& s, const std::string& replayFolder = {}) {
  resetRaceStatics();
  auto engine = makeGame(sl::test::tempDir("race_rec"));
  Settings& st = engine->settings();
  st.setInt("RemoteConfigCheck", 1);
  st.setInt("Mode", s.mode);
  st.setInt("Selected Level", s.level);
  st.setInt("Season_Level", s.season);
  st.setInt("Deficulti_Level", s.difficulty);
  st.setInt("RatedByUser", 1);
  GameConstant::vehicle_no = s.vehicle;
  engine->system<ReplaySystem>().setFolder(replayFolder);
  engine->system<RunReplays>();
  loadConsentScene(*engine);
  engine->loadSceneNow("Level1");
  return engine;
}

// A race as a player rides it at 60 fps: the countdown, START ENGINE clicked on the frame it
// comes up, gas held, a lean back and forward.
Recorded recordRace(const RaceStart& start, int track) {
  Recorded out;
  if (track) {
    // The two-racer race on the track asked for: a seed that draws it, as a fresh start might.
    std::uint32_t seed = 1;
    while (twoRacerTrack(seed) != track) ++seed;
    holdRaceSeed(seed);
  }
  const std::string folder = sl::test::tempDir("race_runs");
  auto engine = raceEngine(start, folder);
  auto& replay = engine->system<ReplaySystem>();
  releaseRaceSeed();
  auto key = [&](Key k, bool down) { engine->input().raw().keys[static_cast<std::size_t>(k)] = down; };
  for (int f = 0; f < 60 * 14; ++f) {
    Gameplay_Script_Handler* g = Gameplay_Script_Handler::gsh.get();
    if (f == 60 * 4 && g && !g->raceStarted()) g->StartEngine();
    if (f == 60 * 4) key(Key::Up, true);
    if (f == 60 * 7) key(Key::Left, true);
    if (f == 60 * 7 + 20) key(Key::Left, false);
    if (f == 60 * 9) key(Key::Right, true);
    if (f == 60 * 9 + 15) key(Key::Right, false);
    engine->runFrame(1.0 / 60);
  }
  EXPECT_TRUE(Gameplay_Script_Handler::gsh && Gameplay_Script_Handler::gsh->raceStarted());
  if (auto* g = Gameplay_Script_Handler::gsh.get()) out.track = g->selectedLevel_Prefs;
  if (replay.recording()) {
    out.finalState = bikeStateHash();
    out.replay = replay.stopRecording();
  } else {
    // Over the line or wrecked: the run ended at that step and was saved as the game saves it.
    const std::string saved = engine->system<RunReplays>().lastSaved();
    EXPECT_FALSE(saved.empty()) << "the race's run was neither recording nor saved";
    if (!saved.empty()) out.replay = Replay::load(saved);
  }
  engine.reset();
  resetRaceStatics();
  return out;
}

struct Played {
  bool diverged = false;
  std::uint32_t divergedAt = 0, matched = 0;
  std::int64_t steps = 0;
  std::uint64_t finalState = 0;
  int track = 0;
};

// Plays a race replay the way --replay does: its ride settings put in place over a store that
// says otherwise, then the scene, then the playback from the scene's first step.
Played playRace(const Replay& rec, double frameTime) {
  resetRaceStatics();
  const std::string dir = sl::test::tempDir("race_play");
  auto engine = makeGame(dir);
  Settings& st = engine->settings();
  st.setInt("RemoteConfigCheck", 1);
  st.setInt("RatedByUser", 1);
  st.setInt("Mode", kModeStunt);  // the player's own last choice; the replay's wins
  st.setInt("Selected Level", 7);
  st.setInt("Deficulti_Level", 2);
  st.setInt("Season_Level", 2);
  engine->system<RunReplays>();  // as the game's start makes it: the checksums read its bike
  applyRideSettings(*engine, rec.header);
  loadConsentScene(*engine);
  engine->loadSceneNow("Level1");
  auto& replay = engine->system<ReplaySystem>();
  replay.startPlayback(rec);
  for (int guard = 0; replay.playing() && guard < 100000; ++guard) engine->runFrame(frameTime);
  Played out;
  out.diverged = replay.divergedAtSecond().has_value();
  out.divergedAt = replay.divergedAtSecond().value_or(0);
  out.matched = replay.checksumsMatched();
  out.steps = replay.stepsPlayed();
  out.finalState = replay.finalState();
  if (auto* g = Gameplay_Script_Handler::gsh.get()) out.track = g->selectedLevel_Prefs;
  engine.reset();
  releaseRaceSeed();
  resetRaceStatics();
  return out;
}

struct RaceCase {
  const char* name;
  RaceStart start;
  int track = 0;  // the two-racer race's track (its seed is chosen to draw it)
};

class RaceReplay : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RaceReplay, PlaysBackBitForBitAtEveryFrameRate) {
  const Recorded rec = recordRace(GetParam().start, GetParam().track);
  if (GetParam().track) {
    EXPECT_EQ(rec.track, GetParam().track);
  }
  ASSERT_GE(rec.replay.checksums.size(), 12u);
  for (double fps : {30.0, 60.0, 144.0}) {
    const Played p = playRace(rec.replay, 1.0 / fps);
    EXPECT_FALSE(p.diverged) << fps << " fps: diverged at " << p.divergedAt << " s";
    EXPECT_EQ(p.matched, rec.replay.checksums.size()) << fps << " fps";
    EXPECT_EQ(p.steps, static_cast<std::int64_t>(rec.replay.steps.size())) << fps << " fps";
    if (rec.finalState) {
      EXPECT_EQ(p.finalState, rec.finalState) << fps << " fps";
    }
    EXPECT_EQ(p.track, rec.track) << fps << " fps: another track";
  }
}

INSTANTIATE_TEST_SUITE_P(Races, RaceReplay,
                         ::testing::Values(RaceCase{"RaceLevel3", {.mode = kModeRaceLevels, .level = 3}},
                                           RaceCase{
                                               "RaceLevel5World1Hard",
                                               {.mode = kModeRaceLevels, .level = 5, .season = 1, .difficulty = 2}},
                                           RaceCase{"TwoRacersTrack10", {.mode = kModeRace, .level = 1}, 10},
                                           RaceCase{"TwoRacersTrack11", {.mode = kModeRace, .level = 1}, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two-racer race's track is its seed's: two seeds that draw different tracks give the
// replay folders of their own, and none is a stunt level's.
TEST(RaceReplay, FoldersAreKeyedByModeLevelWorldAndDifficulty) {
  ReplayHeader h;
  h.level = "Level1";
  auto name = [&](std::map<std::string, std::string> s) {
    h.settings = std::move(s);
    return runLevelName(h);
  };
  std::uint32_t seed10 = 0, seed11 = 0;
  for (std::uint32_t s = 1; !seed10 || !seed11; ++s) (twoRacerTrack(s) == 10 ? seed10 : seed11) = s;
  const std::string names[] = {
      name({{"Selected Level", "3"}}),  // a replay from before the mode was kept: the stunt level
      name({{"Selected Level", "3"}, {"Mode", "0"}, {"Season_Level", "1"}, {"Deficulti_Level", "2"}}),
      name({{"Selected Level", "3"}, {"Mode", "2"}, {"Season_Level", "0"}, {"Deficulti_Level", "1"}}),
      name({{"Selected Level", "3"}, {"Mode", "2"}, {"Season_Level", "1"}, {"Deficulti_Level", "1"}}),
      name({{"Selected Level", "3"}, {"Mode", "2"}, {"Season_Level", "0"}, {"Deficulti_Level", "2"}}),
      name({{"Selected Level", "4"}, {"Mode", "2"}, {"Season_Level", "0"}, {"Deficulti_Level", "1"}}),
      name({{"Selected Level", "3"}, {"Mode", "1"}, {kRaceSeedKey, std::to_string(seed10)}}),
      name({{"Selected Level", "3"}, {"Mode", "1"}, {kRaceSeedKey, std::to_string(seed11)}}),
  };
  EXPECT_EQ(names[0], "Level1-3") << "the stunt levels keep their folders";
  EXPECT_EQ(names[1], "Level1-3") << "a stunt level is the same ride in any world or difficulty setting";
  std::set<std::string> distinct(std::begin(names) + 1, std::end(names));
  EXPECT_EQ(distinct.size(), std::size(names) - 1) << "two rides share a folder";
  for (const std::string& n : distinct) {
    EXPECT_EQ(n.find('/'), std::string::npos) << n;
    EXPECT_EQ(n.find(".."), std::string::npos) << n;
  }
  // A planted setting cannot steer the folder name outside the replays.
  EXPECT_EQ(name({{"Selected Level", "../../x"}}), "Level1");
  // A player's own level plays in level 1's slot and keeps its runs apart; a planted name, nowhere.
  EXPECT_EQ(name({{"Selected Level", "1"}, {"Mode", "0"}, {"User Level", "hill-run"}}), "Level1-user-hill-run");
  EXPECT_EQ(name({{"Selected Level", "1"}, {"User Level", "../../x"}}), "");
  EXPECT_EQ(name({{"Selected Level", "1"}, {"User Level", ""}}), "");
}

// After a stunt finish on level 1, the race level 1 shows no ghost: its folder has no run.
TEST(RaceReplay, AStuntRunRidesNoGhostInTheRaceLevelOfTheSameNumber) {
  const std::string dir = sl::test::tempDir("race_ghost");
  {
    CourseRideOptions o;
    o.level = 1;
    CourseRide ride(o, nullptr);
    ride.engine().system<ReplaySystem>().setFolder(dir);
    ride.engine().system<RunReplays>();
    ride.frame();
    auto rec = ride.engine().system<ReplaySystem>().stopRecording();
    rec.header.finished = true;
    ASSERT_FALSE(rec.steps.empty() && rec.header.level.empty());
    rec.steps.resize(10);
    rec.checksums.clear();
    saveOwnRun(dir + "/" + runLevelName(rec.header), rec);
  }
  auto engine = raceEngine({.mode = kModeRaceLevels, .level = 1}, dir);
  engine->runFrames(30);
  auto& replay = engine->system<ReplaySystem>();
  EXPECT_TRUE(replay.recording());
  EXPECT_EQ(engine->system<RunReplays>().ghost(), nullptr) << "the stunt level's run rides in the race";
  EXPECT_NE(runLevelName(replay.recorded().header), "Level1-1");
  EXPECT_FALSE(engine->system<RunReplays>().bestRunFile("Level1-1").empty()) << "the stunt run is kept";
  engine.reset();
  resetRaceStatics();
}

// An attempt begun with R after another one plays back like a first attempt, at every rate.
TEST(RestartedAttempt, PlaysBackLikeAFirstAttempt) {
  for (int level : {1, 2}) {
    CourseRideOptions o;
    o.level = level;
    Replay second;
    std::uint64_t finalState = 0;
    {
      CourseRide ride(o, nullptr);
      ride.engine().system<RunReplays>();
      auto& raw = ride.engine().input().raw();
      auto key = [&](Key k, bool down) { raw.keys[static_cast<std::size_t>(k)] = down; };
      // The first attempt: gas, a lean, then R with the bike still rolling.
      for (int f = 0; f < 60 * 9; ++f) {
        key(Key::Up, f > 60 * 4);
        key(Key::Left, f > 60 * 6 && f < 60 * 6 + 20);
        key(Key::R, f >= 60 * 8 && f < 60 * 8 + 3);
        ride.frame();
      }
      ASSERT_TRUE(ride.engine().system<ReplaySystem>().recording());
      ASSERT_LT(ride.engine().system<ReplaySystem>().step(), 60) << "the restart began a new attempt";
      // The second: 18 s, short of the finish of the shortest level.
      for (int f = 0; f < 60 * 18; ++f) {
        key(Key::Up, f > 60 * 4);
        key(Key::Right, f > 60 * 10 && f < 60 * 10 + 12);
        ride.frame();
      }
      finalState = bikeStateHash();
      second = ride.engine().system<ReplaySystem>().stopRecording();
    }
    ASSERT_GE(second.checksums.size(), 15u);
    for (double fps : {30.0, 60.0, 144.0}) {
      const ProofPlayback p = playProof(second, 1.0 / fps);
      EXPECT_FALSE(p.diverged) << "level " << level << " at " << fps << " fps: diverged at " << p.divergedAt << " s";
      EXPECT_EQ(p.matched, second.checksums.size()) << "level " << level << " at " << fps << " fps";
      EXPECT_EQ(p.finalState, finalState) << "level " << level << " at " << fps << " fps";
    }
  }
}

}  // namespace
}  // namespace sl::game::testing
