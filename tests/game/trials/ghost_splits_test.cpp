// Splits against a known ghost on the real level 1: the ghost is the level's best run (its
// proof input ridden and kept as the game keeps any run). The same ride again splits even with
// it at every checkpoint and at the finish; against that run made a second slower (standing a
// second after its release) it splits a second ahead everywhere; the corner's gap says the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/replay/run_replays.h"
#include "game/stunt/course/course_ride.h"
#include "game/trials/ghost_splits.h"
#include "game/trials/record_runs.h"
#include "support/process.h"

namespace sl::game::trials {
namespace {

namespace fs = std::filesystem;

std::string proofInput() {
  std::ifstream in(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs" / "level_01.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Splits {
  std::vector<std::int64_t> all;  // in the order shown; the last is the finish's
  std::vector<std::string> gaps;  // the corner's label, sampled
  bool finished = false;
  bool hadGhost = false;
  std::size_t ghostSteps = 0;
};

Splits rideAgainst(const std::string& replays, bool gapShown = true, const std::string& ghostChoice = "") {
  auto script = std::make_shared<ScriptedInput>(ScriptedInput::parse(proofInput(), "level_01.txt"));
  CourseRideOptions o;
  o.level = 1;
  CourseRide ride(o, script);
  ride.engine().system<ReplaySystem>().setFolder(replays);
  ride.engine().settings().setInt(kGhostGapKey, gapShown ? 1 : 0);
  if (!ghostChoice.empty()) ride.engine().settings().setString(kGhostChoiceKey, ghostChoice);
  ride.engine().system<RunReplays>();
  Splits out;
  GhostSplits* splits = nullptr;
  int seen = 0;
  for (int f = 0; !ride.finished() && f < 60 * 180; ++f) {
    ride.frame();
    if (!splits)
      if (Object* m = ride.engine().find("GameplayManger")) splits = m->getComponent<GhostSplits>();
    out.hadGhost = out.hadGhost || ride.engine().system<RunReplays>().ghostRun();
    if (splits && splits->splitsShown() > seen) {
      seen = splits->splitsShown();
      out.all.push_back(*splits->lastSplit());
    }
    if (f % 600 == 300)
      if (Object* g = ride.engine().find("Hud/GhostGap"); g && g->activeInHierarchy())
        out.gaps.push_back(g->getComponent<Text>()->text);
  }
  out.finished = ride.finished();
  if (const Replay* g = ride.engine().system<RunReplays>().ghostRun()) out.ghostSteps = g->steps.size();
  for (int f = 0; f < 10 && splits; ++f) {
    ride.frame();
    if (splits->splitsShown() > seen) {
      seen = splits->splitsShown();
      out.all.push_back(*splits->lastSplit());
    }
  }
  return out;
}

TEST(GhostSplits, EvenWithTheSameRideASecondAheadOfASecondSlowerGhost) {
  const std::string replays = sl::test::tempDir("ghost_splits");
  const Splits first = rideAgainst(replays);  // no ghost yet: this run becomes it
  ASSERT_TRUE(first.finished);
  EXPECT_FALSE(first.hadGhost);
  EXPECT_TRUE(first.all.empty());

  const Splits same = rideAgainst(replays);
  ASSERT_TRUE(same.finished);
  ASSERT_TRUE(same.hadGhost);
  ASSERT_GE(same.all.size(), 2u) << "a split at the checkpoints and one at the finish";
  for (std::int64_t s : same.all) EXPECT_LE(std::abs(s), 3) << "cs against the same ride";
  EXPECT_EQ(same.all.back(), 0) << "the finish against the same ride";
  ASSERT_FALSE(same.gaps.empty());
  for (const std::string& g : same.gaps)
    EXPECT_TRUE(g == "GHOST +0.00" || g == "GHOST -0.01" || g == "GHOST +0.01") << g;

  // With the gap switched off the splits still come, the corner stays empty.
  const Splits quiet = rideAgainst(replays, false);
  EXPECT_EQ(quiet.all, same.all);
  EXPECT_TRUE(quiet.gaps.empty());

  // The ghost made a second slower: it stands a second after its release, then rides as before.
  // The only run left in the level's folder (the game's own record of it no longer matches it,
  // and with no run of its own the game takes it as the best).
  std::vector<std::string> runs;
  for (const auto& e : fs::recursive_directory_iterator(replays))
    if (e.path().extension() == ".slreplay" && e.path().parent_path().parent_path().filename() != "records")
      runs.push_back(e.path().string());
  ASSERT_FALSE(runs.empty());
  const std::string best = runs.front();
  for (std::size_t i = 1; i < runs.size(); ++i) fs::remove(runs[i]);
  Replay slow = Replay::load(best);
  std::size_t release = 0;
  while (release < slow.steps.size() && !(slow.steps[release].game & 1)) ++release;
  while (release < slow.steps.size() && (slow.steps[release].game & 1)) ++release;
  const std::uint32_t every = slow.header.poseEvery;
  ASSERT_GT(every, 0u);
  ASSERT_EQ(50 % every, 0u);
  slow.steps.insert(slow.steps.begin() + static_cast<std::ptrdiff_t>(release), 50, StepInput{});
  const std::size_t k = (release + every - 1) / every, n = slow.poseBodies;
  const std::vector<BodyPose> standing(slow.poses.begin() + static_cast<std::ptrdiff_t>((k - 1) * n),
                                       slow.poses.begin() + static_cast<std::ptrdiff_t>(k * n));
  for (std::uint32_t i = 0; i < 50 / every; ++i)
    slow.poses.insert(slow.poses.begin() + static_cast<std::ptrdiff_t>(k * n), standing.begin(), standing.end());
  while (slow.checksums.size() < slow.steps.size() / slow.header.checksumEvery)
    slow.checksums.push_back(slow.checksums.back());
  slow.header.seconds += 1;
  slow.save(best);

  const Splits ahead = rideAgainst(replays);
  ASSERT_TRUE(ahead.finished);
  ASSERT_EQ(ahead.all.size(), same.all.size());
  for (std::int64_t s : ahead.all) EXPECT_NEAR(static_cast<double>(s), -100.0, 4.0) << "cs ahead";
  EXPECT_EQ(ahead.all.back(), -100) << "the finish against the slower ghost";
  ASSERT_FALSE(ahead.gaps.empty());
  for (const std::string& g : ahead.gaps)
    EXPECT_TRUE(g.rfind("GHOST -1.0", 0) == 0 || g.rfind("GHOST -0.9", 0) == 0) << g;
}

// The target ghost is the level's proof ride, kept in the game's content with its pose samples:
// chosen, it rides along from the first ride with nothing of the player's kept, and the proof's
// own input splits even with it. Chosen for another level, it is not this level's ghost.
TEST(GhostSplits, TheTargetGhostIsTheLevelsProofRide) {
  const Replay proof =
      Replay::load((fs::path(STUNTLINE_SOURCE_DIR) / "assets/levels/proofs/level_01.slreplay").string());
  ASSERT_GT(proof.poseSamples(), 0u) << "the proof ride carries the ghost's poses";
  const Splits target = rideAgainst(sl::test::tempDir("target_ghost"), true, "stunt 1|target");
  ASSERT_TRUE(target.finished);
  ASSERT_TRUE(target.hadGhost) << "no run of the player's is needed";
  EXPECT_EQ(target.ghostSteps, proof.steps.size());
  ASSERT_GE(target.all.size(), 2u);
  for (std::int64_t s : target.all) EXPECT_LE(std::abs(s), 3) << "cs against its own proof";
  EXPECT_EQ(target.all.back(), 0);

  const Splits other = rideAgainst(sl::test::tempDir("target_ghost_other"), true, "stunt 2|target");
  EXPECT_FALSE(other.hadGhost);
}

TEST(GhostSplits, TheTimelineOfARunReadsItsTimesByDistance) {
  Replay r;
  r.header.poseEvery = 10;
  r.header.finished = true;
  r.poseBodies = 1;
  for (int i = 0; i < 300; ++i) r.steps.push_back({0, 0, 0, static_cast<std::uint8_t>(i < 100 ? 1 : 0)});
  // 31 samples (after steps 0, 10, ... 300): standing until the release at step 100, then 1 m a
  // sample, a roll back at sample 20 that reaches no new ground.
  for (int i = 0; i <= 30; ++i) {
    float x = i <= 10 ? 0.0f : static_cast<float>(i - 10);
    if (i == 20) x = 5;
    r.poses.push_back({{x, 0, 0}, {}});
  }
  const GhostTimeline t(r);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.finishCentis(), 400);  // 200 steps of 0.02 s
  EXPECT_EQ(t.centisAtX(1.0f), 20);
  EXPECT_EQ(t.centisAtX(1.5f), 30);
  EXPECT_EQ(t.centisAtX(9.0f), 180);
  EXPECT_EQ(t.centisAtX(10.0f), 200);  // between 9 m at 1.80 s and 11 m at 2.20 s
  EXPECT_EQ(t.centisAtX(5.0f), 100) << "the roll back did not count as progress";
  EXPECT_FALSE(t.centisAtX(-1.0f).has_value());
  EXPECT_FALSE(t.centisAtX(25.0f).has_value());
}

}  // namespace
}  // namespace sl::game::trials
