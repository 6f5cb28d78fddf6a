// The ride clock on real levels, real bikes and real physics, ridden by the levels' proof
// scripts: it counts the physics steps from the countdown's release to the finish, runs on
// through a crash and a checkpoint respawn, reads the same in a playback at any frame rate, and
// the finished ride lands in the records and on the complete dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/replay/run_replays.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/ride_clock.h"
#include "game/trials/trial_records.h"

namespace sl::game::trials {
namespace {

namespace fs = std::filesystem;
const fs::path kProofs = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs";

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TimedRide {
  std::int64_t clockSteps = 0;
  std::int64_t clockCentis = 0;
  std::int64_t clockLater = -1;  // a second after the finish
  bool finished = false;
  bool runningWhileCrashed = false;  // seen running in a frame the rider lay crashed
  bool monotonic = true;
  std::int64_t bestTime = 0;
  Medal bestMedal = Medal::None;
  std::vector<RunRecord> records;
  std::string timeLabel, medalLabel, hudLabel;
};

std::string label(Engine& e, const std::string& path) {
  Object* o = e.find(path);
  Text* t = o ? o->getComponent<Text>() : nullptr;
  return t ? t->text : std::string();
}

// Rides level `level` to the complete dialog: by the proof script `stem`, or, given a replay,
// by playing it back at the frame time given.
TimedRide ride(int level, const std::string& stem, const Replay* playback = nullptr, double frameTime = 1.0 / 60) {
  std::shared_ptr<ScriptedInput> script;
  if (!playback)
    script = std::make_shared<ScriptedInput>(ScriptedInput::parse(readText(kProofs / (stem + ".txt")), stem));
  CourseRideOptions o;
  o.level = level;
  o.frameTime = frameTime;
  CourseRide r(o, script);
  auto& replay = r.engine().system<ReplaySystem>();
  hookRideReplays(replay);
  if (playback) replay.startPlayback(*playback);
  auto& clock = r.engine().system<RideClock>();
  TimedRide out;
  std::int64_t last = 0;
  const auto most = static_cast<std::int64_t>(140 / frameTime);
  while (!r.finished() && r.frameCount() < most) {
    r.frame();
    if (r.crashed() && clock.running()) out.runningWhileCrashed = true;
    out.monotonic = out.monotonic && clock.steps() >= last;
    last = clock.steps();
  }
  out.finished = r.finished();
  out.clockSteps = clock.steps();
  out.clockCentis = clock.centis();
  for (int i = 0; i < 60; ++i) r.frame();
  out.clockLater = clock.steps();
  const std::string key = stuntLevelKey(level);
  out.bestTime = bestTime(r.engine().settings(), key);
  out.bestMedal = bestMedal(r.engine().settings(), key);
  out.records = loadRecords(r.engine().settings(), key);
  out.timeLabel = label(r.engine(), "Hud/LevelComplete/Card/Trial/Time");
  out.medalLabel = label(r.engine(), "Hud/LevelComplete/Card/Trial/Medal");
  out.hudLabel = label(r.engine(), "Hud/RideClock");
  return out;
}

// Level 1 by its proof: the clock is the proof's steps from the release to the finish (counted
// here from the recording's hold bits), it stops at the finish, the HUD and the dialog
// show that time, and the run is the level's best, record and medal.
TEST(RideClock, Level1CountsTheStepsFromTheReleaseToTheFinish) {
  const Replay proof = Replay::load((kProofs / "level_01.slreplay").string());
  std::int64_t release = 0;
  while (release < static_cast<std::int64_t>(proof.steps.size()) && !(proof.steps[release].game & 1)) ++release;
  while (release < static_cast<std::int64_t>(proof.steps.size()) && (proof.steps[release].game & 1)) ++release;
  const std::int64_t expected = static_cast<std::int64_t>(proof.steps.size()) - release;
  // The countdown ("1, 2, 3, Go", a second each) is not ride time.
  ASSERT_NEAR(static_cast<double>(release) * proof.header.fixedDeltaTime, 4.0, 0.1);

  const TimedRide t = ride(1, "level_01");
  ASSERT_TRUE(t.finished);
  EXPECT_EQ(t.clockSteps, expected);
  EXPECT_EQ(t.clockCentis, expected * 2);
  EXPECT_EQ(t.clockLater, t.clockSteps);  // stopped at the finish
  EXPECT_TRUE(t.monotonic);
  EXPECT_EQ(t.hudLabel, formatRideTime(t.clockCentis));
  EXPECT_EQ(t.timeLabel, "TIME " + formatRideTime(t.clockCentis) + "  \u00b7  NEW BEST");
  EXPECT_EQ(t.medalLabel, "GOLD MEDAL");  // the proof is gold by the rule
  EXPECT_EQ(t.bestTime, t.clockCentis);
  EXPECT_EQ(t.bestMedal, Medal::Gold);
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].centis, t.clockCentis);
  EXPECT_GT(t.records[0].score, 0);
}

// The clock is the physics steps', not the frames': the proof replay played at 30 and 144 frames
// a second reads the same time to the centisecond.
TEST(RideClock, APlaybackAtAnyFrameRateReadsTheSameTime) {
  const Replay proof = Replay::load((kProofs / "level_01.slreplay").string());
  const std::int64_t expected = stepsToCentis(rideSteps(proof), proof.header.fixedDeltaTime);
  for (double ft : {1.0 / 30, 1.0 / 144}) {
    const TimedRide t = ride(1, "", &proof, ft);
    ASSERT_TRUE(t.finished) << ft;
    EXPECT_EQ(t.clockCentis, expected) << ft;
  }
}

// Level 2's respawn proof crashes past a checkpoint and rides on from it: the clock ran on
// while the rider lay crashed and counts the whole ride, respawn included.
TEST(RideClock, ACrashAndACheckpointRespawnKeepItRunning) {
  const Replay proof = Replay::load((kProofs / "level_02_respawn.slreplay").string());
  const TimedRide t = ride(2, "level_02_respawn");
  ASSERT_TRUE(t.finished);
  EXPECT_TRUE(t.runningWhileCrashed);
  EXPECT_EQ(t.clockSteps, rideSteps(proof));
  const Replay clean = Replay::load((kProofs / "level_02.slreplay").string());
  EXPECT_GT(t.clockSteps, rideSteps(clean));  // the crash cost time
}

}  // namespace
}  // namespace sl::game::trials
