// The theatre on a race: the race's countdown, START ENGINE and its rival run on the frame clock,
// which a seek runs in a few long frames. A seek back in a recorded race level still lands on the
// state a plain playback has at that step.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/replay/replay_system.h"
#include "game/race/race_fixture.h"
#include "game/replay/run_replays.h"
#include "game/theatre/theatre.h"

namespace sl::game::testing {
namespace {

std::unique_ptr<Engine> race(const std::string& dir, int level) {
  resetRaceStatics();
  auto e = makeGame(dir);
  Settings& st = e->settings();
  st.setInt("RemoteConfigCheck", 1);
  st.setInt("RatedByUser", 1);
  st.setInt("Mode", kModeRaceLevels);
  st.setInt("Selected Level", level);
  e->system<ReplaySystem>().setFolder(dir + "/replays");
  e->system<RunReplays>();
  loadConsentScene(*e);
  e->loadSceneNow("Level1");
  return e;
}

// Race level 3 as a player rides it: START ENGINE when it comes up, gas, a lean back.
Replay recordRace() {
  auto e = race(sl::test::tempDir("theatre_race_rec"), 3);
  auto& rs = e->system<ReplaySystem>();
  auto key = [&](Key k, bool down) { e->input().raw().keys[static_cast<std::size_t>(k)] = down; };
  for (int f = 0; f < 60 * 12; ++f) {
    Gameplay_Script_Handler* g = Gameplay_Script_Handler::gsh.get();
    if (f == 60 * 4 && g && !g->raceStarted()) g->StartEngine();
    if (f == 60 * 4) key(Key::Up, true);
    if (f == 60 * 7) key(Key::Left, true);
    if (f == 60 * 7 + 20) key(Key::Left, false);
    e->runFrame(1.0 / 60);
  }
  EXPECT_TRUE(rs.recording()) << "the race ended before 12 s";
  Replay r = rs.stopRecording();
  e.reset();
  resetRaceStatics();
  return r;
}

TEST(TheatreRace, ASeekBackLandsOnTheStateOfPlayingThere) {
  const Replay rec = recordRace();
  ASSERT_GE(rec.steps.size(), 500u);
  const std::int64_t target = static_cast<std::int64_t>(rec.steps.size()) - 37;

  // Plain playback, one step a frame.
  std::uint64_t want = 0;
  {
    auto e = race(sl::test::tempDir("theatre_race_play"), 7);
    applyRideSettings(*e, rec.header);
    e->loadSceneNow("Level1");
    auto& rs = e->system<ReplaySystem>();
    rs.startPlayback(rec);
    while (rs.playing() && rs.stepsPlayed() < target) e->runFrame(rec.header.fixedDeltaTime);
    ASSERT_EQ(rs.stepsPlayed(), target);
    want = bikeStateHash();
    e.reset();
    resetRaceStatics();
  }

  const std::string dir = sl::test::tempDir("theatre_race_watch");
  auto e = race(dir, 7);
  Theatre& t = e->system<Theatre>();
  ASSERT_EQ(t.play(rec, "race.slreplay"), "");
  e->runFrame(1.0 / 60);
  t.seekToStep(static_cast<std::int64_t>(rec.steps.size()));
  for (int i = 0; i < 3000 && t.seeking(); ++i) e->runFrame(1.0 / 60);
  t.seekToStep(target);  // back: the level loads again
  for (int i = 0; i < 3000 && t.seeking(); ++i) e->runFrame(1.0 / 60);
  EXPECT_EQ(t.position(), target);
  EXPECT_EQ(bikeStateHash(), want) << "not the state playing there gives";
  EXPECT_FALSE(e->system<ReplaySystem>().divergedAtSecond().has_value());
  e.reset();
  resetRaceStatics();
}

}  // namespace
}  // namespace sl::game::testing
