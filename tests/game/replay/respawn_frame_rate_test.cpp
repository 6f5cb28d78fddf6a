// Rides recorded at 30 frames a second, where most frames hold two physics steps, played back at
// 30, 60 and 144 on the real gameplay scene with real Bullet, headless: a checkpoint respawn
// (the old bike destroyed and a new one made inside a step, with gas held on through it) and a
// two-racer race that ends in a crash. Every checksum and the final state must match.
#include <gtest/gtest.h>

#include <string>

#include "engine/replay/replay_system.h"
#include "game/race/race_fixture.h"
#include "game/replay/proof_replay.h"
#include "game/replay/run_replays.h"
#include "game/riding/checkpoint.h"
#include "game/stunt/course/course_ride.h"

namespace sl::game::testing {
namespace {

constexpr double kRecordFps = 30;

struct Recorded {
  Replay replay;
  std::uint64_t finalState = 0;
  bool respawned = false;
  bool respawnSharedItsFrame = false;  // another step ran after the respawn's, in its frame
};

void expectPlaysBack(const Recorded& rec, const std::string& what) {
  ASSERT_GE(rec.replay.checksums.size(), 10u) << what;
  for (double fps : {30.0, 60.0, 144.0}) {
    const ProofPlayback p = playProof(rec.replay, 1.0 / fps);
    EXPECT_FALSE(p.diverged) << what << " at " << fps << " fps: diverged at " << p.divergedAt << " s";
    EXPECT_EQ(p.matched, rec.replay.checksums.size()) << what << " at " << fps << " fps";
    EXPECT_EQ(p.steps, static_cast<std::int64_t>(rec.replay.steps.size())) << what << " at " << fps << " fps";
    EXPECT_EQ(p.finalState, rec.finalState) << what << " at " << fps << " fps";
  }
}

// A stunt level at 30 fps: gas held throughout, past the first checkpoint a lean back, then C
// (`late` frames later than the first case, so the respawn falls on another step of its frame),
// and five seconds on the new bike.
Recorded recordCheckpointRespawn(int level, int late) {
  CourseRideOptions o;
  o.level = level;
  o.frameTime = 1.0 / kRecordFps;
  CourseRide ride(o, nullptr);
  ride.engine().system<RunReplays>();
  auto& replay = ride.engine().system<ReplaySystem>();
  auto key = [&](Key k, bool down) { ride.engine().input().raw().keys[static_cast<std::size_t>(k)] = down; };
  Recorded out;
  double passed = -1, pressed = -1;
  for (int f = 0; f < 40 * kRecordFps && (pressed < 0 || ride.time() < pressed + 5); ++f) {
    const double t = ride.time();
    if (passed < 0 && Checkpoint::lastPoint) passed = t;
    if (pressed < 0 && passed >= 0 && (ride.crashed() || t > passed + 2.5 + late * o.frameTime)) pressed = t;
    key(Key::Up, t > 0.5);
    key(Key::Left, passed >= 0 && pressed < 0 && t > passed + 0.3);
    key(Key::C, pressed >= 0 && t < pressed + 0.2);
    const Motorcycle_Controller* before = ride.bike();
    const std::int64_t stepsBefore = ride.engine().time().physicsStepCount;
    ride.frame();
    if (before && ride.bike() && ride.bike() != before) {
      out.respawned = true;
      // The respawn ran in the frame's first step: the second one rode on after it.
      out.respawnSharedItsFrame = ride.engine().time().physicsStepCount - stepsBefore >= 2;
    }
  }
  out.finalState = bikeStateHash();
  out.replay = replay.stopRecording();
  return out;
}

TEST(RespawnFrameRate, ACheckpointRespawnRecordedAt30FpsPlaysBackAtEveryRate) {
  bool sharedFrame = false;
  for (int level : {1, 3})
    for (int late : {0, 1, 2}) {
      const std::string what = "level " + std::to_string(level) + ", C " + std::to_string(late) + " frames late";
      const Recorded rec = recordCheckpointRespawn(level, late);
      ASSERT_TRUE(rec.respawned) << what << ": no respawn was ridden";
      sharedFrame |= rec.respawnSharedItsFrame;
      expectPlaysBack(rec, what);
    }
  EXPECT_TRUE(sharedFrame) << "no respawn fell in a frame with a step after it: the cases test nothing";
}

// Plays a race's run as --replay does: its ride settings over the player's store, then the scene.
ProofPlayback playRace(const Replay& rec, double fps) {
  resetRaceStatics();
  auto engine = makeGame(sl::test::tempDir("race30_play"));
  Settings& st = engine->settings();
  st.setInt("RemoteConfigCheck", 1);
  st.setInt("RatedByUser", 1);
  st.setInt("Mode", kModeStunt);  // the replay's mode wins
  engine->system<RunReplays>();
  applyRideSettings(*engine, rec.header);
  loadConsentScene(*engine);
  engine->loadSceneNow("Level1");
  auto& replay = engine->system<ReplaySystem>();
  replay.startPlayback(rec);
  for (int guard = 0; replay.playing() && guard < 100000; ++guard) engine->runFrame(1.0 / fps);
  ProofPlayback out;
  out.steps = replay.stepsPlayed();
  out.matched = replay.checksumsMatched();
  out.diverged = replay.divergedAtSecond().has_value();
  out.divergedAt = replay.divergedAtSecond().value_or(0);
  out.finalState = replay.finalState();
  engine.reset();
  releaseRaceSeed();
  resetRaceStatics();
  return out;
}

// The two-racer race on track 10 at 30 fps: gas from 3.5 s, then a long lean back that throws
// the rider; the run ends at the crash and is kept as the game keeps it.
TEST(RespawnFrameRate, ATwoRacerRaceWithACrashRecordedAt30FpsPlaysBackAtEveryRate) {
  std::uint32_t seed = 1;
  while (twoRacerTrack(seed) != 10) ++seed;
  holdRaceSeed(seed);
  resetRaceStatics();
  Recorded rec;
  {
    auto engine = makeGame(sl::test::tempDir("race30_rec"));
    Settings& st = engine->settings();
    st.setInt("RemoteConfigCheck", 1);
    st.setInt("Mode", kModeRace);
    st.setInt("Selected Level", 1);
    st.setInt("Deficulti_Level", 2);
    st.setInt("RatedByUser", 1);
    GameConstant::vehicle_no = 0;
    engine->system<ReplaySystem>().setFolder(sl::test::tempDir("race30_runs"));
    engine->system<RunReplays>();
    loadConsentScene(*engine);
    engine->loadSceneNow("Level1");
    releaseRaceSeed();
    auto& replay = engine->system<ReplaySystem>();
    auto key = [&](Key k, bool down) { engine->input().raw().keys[static_cast<std::size_t>(k)] = down; };
    for (int f = 0; f < 20 * kRecordFps && (f < kRecordFps || replay.recording()); ++f) {
      const double t = f / kRecordFps;
      key(Key::Up, t >= 3.5);
      key(Key::Left, t >= 8 && t < 11);
      engine->runFrame(1.0 / kRecordFps);
    }
    ASSERT_FALSE(replay.recording()) << "the lean back did not end the race";
    Gameplay_Script_Handler* g = Gameplay_Script_Handler::gsh.get();
    ASSERT_TRUE(g && g->raceStarted() && !g->playerCrossedLine) << "the race ended by anything but the crash";
    const std::string saved = engine->system<RunReplays>().lastSaved();
    ASSERT_FALSE(saved.empty()) << "the crashed race's run was not kept";
    rec.replay = Replay::load(saved);
  }
  resetRaceStatics();
  ASSERT_GE(rec.replay.checksums.size(), 10u);
  std::uint64_t first = 0;
  for (double fps : {30.0, 60.0, 144.0}) {
    const ProofPlayback p = playRace(rec.replay, fps);
    EXPECT_FALSE(p.diverged) << fps << " fps: diverged at " << p.divergedAt << " s";
    EXPECT_EQ(p.matched, rec.replay.checksums.size()) << fps << " fps";
    EXPECT_EQ(p.steps, static_cast<std::int64_t>(rec.replay.steps.size())) << fps << " fps";
    if (!first) first = p.finalState;
    EXPECT_EQ(p.finalState, first) << fps << " fps: another state after the last step";
  }
}

}  // namespace
}  // namespace sl::game::testing
