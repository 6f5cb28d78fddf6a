// Attempts on the real practice ground with the real bike and Bullet, headless: a recorded run
// plays back to the bit-identical state at 30, 60 and 144 frames a second; a playback with one
// tuning value changed says it diverged at the first second the change could show; pruning
// keeps the best finished run and the last attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/project.h"
#include "game/game_subsystems.h"
#include "game/replay/run_replays.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_fixture.h"
#include "support/process.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;

struct KeyAt {
  double seconds;
  Key key;
  bool down;
};

// Throttle from 0.2 s, a lean back on the ground from 4.3 s to 4.8 s, a lean forward in the
// 7th second, off the throttle at 8 s.
const std::vector<KeyAt> kRide = {{0.2, Key::Up, true},    {4.3, Key::Left, true},   {4.8, Key::Left, false},
                                  {6.1, Key::Right, true}, {6.4, Key::Right, false}, {8.0, Key::Up, false}};
constexpr double kRideSeconds = 9.0;

// An engine with the game's subsystems on the practice ground.
struct Attempt {
  explicit Attempt(const std::string& replayFolder = {}, bool ghost = true) {
    testing::resetRidingStatics();
    engine.settings().setInt(kGhostKey, ghost ? 1 : 0);
    installGameSubsystems(engine);
    engine.system<ReplaySystem>().setFolder(replayFolder);
    engine.system<RunReplays>();
    loadProject(engine);
    engine.loadSceneNow("Practice");
  }
  ~Attempt() { testing::resetRidingStatics(); }
  ReplaySystem& replay() { return engine.system<ReplaySystem>(); }

  // Plays the key script at the given frame rate for the given game time.
  void ride(double frameTime, const std::vector<KeyAt>& script, double seconds) {
    const long frames = std::lround(seconds / frameTime);
    std::size_t next = 0;
    for (long f = 0; f < frames; ++f) {
      while (next < script.size() && script[next].seconds <= static_cast<double>(f) * frameTime + 1e-9) {
        engine.input().raw().keys[static_cast<std::size_t>(script[next].key)] = script[next].down;
        ++next;
      }
      engine.runFrame(frameTime);
    }
  }

  // Plays a replay to its end at the given frame rate.
  void play(Replay r, double frameTime) {
    replay().startPlayback(std::move(r));
    for (int guard = 0; replay().playing() && guard < 100000; ++guard) engine.runFrame(frameTime);
  }

  Engine engine;
};

struct Recorded {
  Replay replay;
  std::uint64_t finalState = 0;
};

// One attempt recorded the way the game records it: the run starts with the scene and is
// saved when the scene goes.
Recorded recordAttempt(const std::string& folder) {
  Recorded out;
  {
    Attempt a(folder);
    a.ride(1.0 / 60, kRide, kRideSeconds);
    EXPECT_TRUE(a.replay().recording());
    out.finalState = bikeStateHash();
    a.engine.loadSceneNow("Practice");  // a restart ends the attempt
    const std::string saved = a.engine.system<RunReplays>().lastSaved();
    EXPECT_FALSE(saved.empty());
    out.replay = Replay::load(saved);
  }
  return out;
}

class ReplayAtFrameRate : public ::testing::TestWithParam<double> {};

TEST_P(ReplayAtFrameRate, PlaysBackToTheBitIdenticalState) {
  const Recorded rec = recordAttempt(test::tempDir("replay_rate"));
  ASSERT_GT(rec.replay.steps.size(), 400u);
  ASSERT_GE(rec.replay.checksums.size(), 8u);
  EXPECT_EQ(rec.replay.header.level, "Practice");
  EXPECT_EQ(rec.replay.header.gameVersion, kGameVersion);
  Attempt a;
  a.play(rec.replay, GetParam());
  EXPECT_FALSE(a.replay().divergedAtSecond().has_value()) << "at " << *a.replay().divergedAtSecond() << " s";
  EXPECT_EQ(a.replay().checksumsMatched(), rec.replay.checksums.size());
  EXPECT_EQ(a.replay().stepsPlayed(), static_cast<std::int64_t>(rec.replay.steps.size()));
  EXPECT_EQ(a.replay().finalState(), rec.finalState);
  EXPECT_GT(Motorcycle_Controller::inst->body->position().x, 20.0f) << "the replayed bike rode";
}

// A ride on the pad's part-pulled triggers and part-leaned stick plays back to the same state:
// the amounts are in the file as the bike read them.
TEST(AnalogueReplay, APadRidePlaysBackToTheBitIdenticalState) {
  Recorded rec;
  {
    Attempt a(test::tempDir("replay_pad"));
    RawInput& raw = a.engine.input().raw();
    for (int f = 0; f < 480; ++f) {
      const double t = f / 60.0;
      raw.triggerRight = t > 0.2 && t < 6.0 ? 0.35f + 0.1f * static_cast<float>(std::sin(t * 3.0)) : 0.0f;
      raw.stickX = t > 2.5 && t < 3.4 ? -0.63f : (t > 4.0 && t < 4.3 ? 0.41f : 0.0f);
      raw.triggerLeft = t > 6.5 && t < 7.5 ? 0.27f : 0.0f;
      a.engine.runFrame(1.0 / 60);
    }
    rec.finalState = bikeStateHash();
    a.engine.loadSceneNow("Practice");
    rec.replay = Replay::load(a.engine.system<RunReplays>().lastSaved());
  }
  const auto pulled = std::count_if(rec.replay.steps.begin(), rec.replay.steps.end(), [](const StepInput& s) {
    return s.triggerRight > 0 && s.triggerRight < 1 && s.keys == 0;
  });
  ASSERT_GT(pulled, 200) << "the ride was on the triggers";
  for (double rate : {1.0 / 60, 1.0 / 30}) {
    Attempt a;
    a.play(rec.replay, rate);
    EXPECT_FALSE(a.replay().divergedAtSecond().has_value()) << "at " << *a.replay().divergedAtSecond() << " s";
    EXPECT_EQ(a.replay().checksumsMatched(), rec.replay.checksums.size());
    EXPECT_EQ(a.replay().finalState(), rec.finalState);
    EXPECT_GT(Motorcycle_Controller::inst->body->position().x, 5.0f) << "the replayed bike rode";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReplayAtFrameRate, ::testing::Values(1.0 / 30, 1.0 / 60, 1.0 / 144),
                         [](const auto& info) { return std::to_string(std::lround(1.0 / info.param)) + "fps"; });

struct Tuning {
  const char* name;
  void (*change)(Motorcycle_Controller&);
  Key firstUsedWith;  // the key whose first step is the first the value acts in
};

class ChangedTuning : public ::testing::TestWithParam<Tuning> {};

TEST_P(ChangedTuning, ReportsDivergenceAtTheFirstSecondItShows) {
  const Recorded rec = recordAttempt(test::tempDir("replay_tuning"));
  // The first step that holds the key: the change acts from there, so the first checksum after
  // it is the first that can differ.
  const auto& keys = replayKeys();
  const auto bit =
      static_cast<std::size_t>(std::find(keys.begin(), keys.end(), GetParam().firstUsedWith) - keys.begin());
  std::size_t first = 0;
  while (first < rec.replay.steps.size() && !((rec.replay.steps[first].keys >> bit) & 1u)) ++first;
  ASSERT_LT(first, rec.replay.steps.size());
  const std::uint32_t every = rec.replay.header.checksumEvery;
  const auto expected = static_cast<std::uint32_t>(first / every + 1);

  Attempt a;
  ASSERT_TRUE(Motorcycle_Controller::inst) << "the scene made its bike";
  GetParam().change(*Motorcycle_Controller::inst);
  a.play(rec.replay, 1.0 / 60);
  ASSERT_TRUE(a.replay().divergedAtSecond().has_value()) << "the changed ride was passed as the recorded one";
  EXPECT_EQ(*a.replay().divergedAtSecond(), expected);
  EXPECT_EQ(a.replay().checksumsMatched(), expected - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ChangedTuning,
    ::testing::Values(Tuning{"GroundedWeightFactor", [](Motorcycle_Controller& m) { m.groundedWeightFactor *= 1.1f; },
                             Key::Left},
                      Tuning{"Speed", [](Motorcycle_Controller& m) { m.speed *= 1.01f; }, Key::Up}),
    [](const auto& info) { return std::string(info.param.name); });

// One file in a level's folder: saved by the game (its own, in this order) or dropped in by
// hand under a name of its own with whatever its header claims.
struct FolderFile {
  const char* planted;  // nullptr: the game's own
  ReplayHeader header;
  bool editedAfter = false;  // the game's own file, rewritten by hand with a better claim
};

struct Kept {
  const char* name;
  std::vector<FolderFile> files;
  bool damagedFile;
  std::vector<std::string> kept;  // own runs are "1.slreplay", "2.slreplay", ... in order
};

ReplayHeader run(std::int64_t at, bool finished, std::int32_t score, float seconds) {
  ReplayHeader h;
  h.level = "Practice";
  h.recordedAtMs = at;
  h.finished = finished;
  h.score = score;
  h.seconds = seconds;
  return h;
}

FolderFile own(std::int64_t at, bool finished, std::int32_t score, float seconds) {
  return {nullptr, run(at, finished, score, seconds)};
}

class Pruning : public ::testing::TestWithParam<Kept> {};

TEST_P(Pruning, KeepsTheBestAndTheLastOfTheGamesOwn) {
  const Kept& k = GetParam();
  const std::string dir = test::tempDir("replay_prune");
  for (const FolderFile& f : k.files) {
    Replay r;
    r.header = f.header;
    r.steps.resize(10);
    if (f.planted) {
      r.save(dir + "/" + f.planted);
      continue;
    }
    const std::string path = saveOwnRun(dir, r);
    if (f.editedAfter) {
      r.header.score += 10000;
      r.save(path);
    }
  }
  if (k.damagedFile) std::ofstream(dir + "/5.slreplay") << "scribble";
  const std::vector<std::string> kept = pruneRuns(dir);
  std::set<std::string> want(k.kept.begin(), k.kept.end()), left;
  if (k.damagedFile) want.insert("5.slreplay");
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".slreplay") left.insert(e.path().filename().string());
  EXPECT_EQ(left, want);
  EXPECT_EQ(kept.size(), k.kept.size());
}

constexpr std::int64_t kYear2100 = 4102444800000;

INSTANTIATE_TEST_SUITE_P(
    Cases, Pruning,
    ::testing::Values(
        // The claimed dates say 2 is the newest; the game saved 3 last.
        Kept{"NoneFinished", {own(10, false, 0, 3), own(30, false, 0, 4), own(20, false, 0, 9)}, false, {"3.slreplay"}},
        Kept{"BestIsOlder",
             {own(10, true, 500, 30), own(20, true, 900, 40), own(30, false, 0, 5), own(40, true, 100, 20)},
             false,
             {"2.slreplay", "4.slreplay"}},
        Kept{"LastIsBest", {own(10, true, 500, 30), own(20, true, 600, 31)}, false, {"2.slreplay"}},
        Kept{"SameScoreFasterWins",
             {own(10, true, 500, 30), own(20, true, 500, 25), own(30, false, 0, 1)},
             false,
             {"2.slreplay", "3.slreplay"}},
        Kept{"DamagedFileLeftAlone",
             {own(10, true, 500, 30), own(20, false, 0, 9), own(30, false, 0, 2)},
             true,
             {"1.slreplay", "3.slreplay"}},
        Kept{"PlantedBestDoesNotEvictTheRealOne",
             {own(10, true, 100, 30), {"planted.slreplay", run(20, true, 500, 1)}, own(30, false, 0, 2)},
             false,
             {"1.slreplay", "2.slreplay"}},
        Kept{"FutureDatedIsNotTheNewest",
             {own(10, false, 0, 3), {"4102444800000.slreplay", run(kYear2100, false, 0, 1)}, own(30, false, 0, 2)},
             false,
             {"2.slreplay"}},
        Kept{"PlantedUnderTheNextOwnNameIsAnothers",
             {own(10, true, 100, 30), {"2.slreplay", run(kYear2100, true, 900, 1)}, own(30, true, 50, 2)},
             false,
             {"1.slreplay", "3.slreplay"}},
        Kept{"EditedOwnFileCountsAsAnothers",
             {{nullptr, run(10, true, 100, 30), true}, own(30, true, 50, 2)},
             false,
             {"2.slreplay"}},
        // A run copied in still counts while the game has finished none of its own.
        Kept{"AnothersBestWhileNoneOfTheGamesFinished",
             {own(10, false, 0, 3), {"copied.slreplay", run(20, true, 300, 40)}, own(30, false, 0, 2)},
             false,
             {"copied.slreplay", "2.slreplay"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What a killed game or a full disk left half-written goes at the next start, in every level's
// folder; finished files stay.
TEST(RunReplays, HalfWrittenFilesAreRemovedAtStart) {
  const std::string dir = test::tempDir("replay_part");
  fs::create_directories(dir + "/Practice");
  fs::create_directories(dir + "/Level1-3");
  Replay r;
  r.header = run(10, false, 0, 1);
  r.steps.resize(10);
  const std::string kept = saveOwnRun(dir + "/Level1-3", r);
  const std::string leftovers[] = {dir + "/Practice/1.slreplay.part", dir + "/Level1-3/7.slreplay.part",
                                   dir + "/Level1-3/runs.index.part"};
  std::ofstream{leftovers[0]};  // zero bytes, as a full disk leaves it
  std::ofstream(leftovers[1], std::ios::binary) << r.encode().substr(0, 30);
  std::ofstream(leftovers[2]) << "1.slreplay 0000";
  {
    Attempt a(dir);
    a.ride(1.0 / 60, {}, 0.2);
  }
  for (const std::string& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(dir + "/Level1-3/runs.index"));
}

// Files planted in the level's folder: one claiming the best finish, one dated in 2100. Every
// attempt the game then saves stays as the newest, and the planted date never outranks it.
TEST(RunReplays, PlantedFilesDoNotEvictTheAttemptJustSaved) {
  const std::string dir = test::tempDir("replay_planted");
  fs::create_directories(dir + "/Practice");
  Replay future;
  future.header = run(kYear2100, false, 0, 1);
  future.steps.resize(10);
  future.save(dir + "/Practice/4102444800000.slreplay");
  for (int i = 0; i < 3; ++i) {
    std::string saved;
    {
      Attempt a(dir, false);
      a.ride(1.0 / 60, kRide, 1.0 + i);
      a.engine.loadSceneNow("Practice");
      saved = a.engine.system<RunReplays>().lastSaved();
    }
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(fs::exists(saved)) << "attempt " << i << " was deleted right after it was saved";
    EXPECT_EQ(keptRuns(dir + "/Practice").newest, saved);
  }
  EXPECT_FALSE(fs::exists(dir + "/Practice/4102444800000.slreplay")) << "the planted date stayed the newest";
}

// A finished run is saved the moment it finishes and becomes the level's best.
TEST(RunReplays, AttemptsAreSavedInTheLevelsFolderAndPruned) {
  const std::string dir = test::tempDir("replay_runs");
  for (int i = 0; i < 3; ++i) {
    Attempt a(dir);
    a.ride(1.0 / 60, kRide, 2.0 + i);
    a.engine.loadSceneNow("Practice");
  }
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir + "/Practice"))
    if (e.path().extension() == ".slreplay") files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u) << "three unfinished attempts keep only the last";
  const Replay last = Replay::load(files[0]);
  EXPECT_FALSE(last.header.finished);
  EXPECT_NEAR(last.header.seconds, 4.0f, 0.05f) << "the last attempt is the one kept";
}

// The level's best finished run rides along as a translucent copy of the bike and rider that
// nothing touches: the player's ride is bit for bit the same with the ghost as without.
TEST(Ghost, TheBestRunRidesAlongTranslucentAndTouchesNothing) {
  const std::string dir = test::tempDir("replay_ghost");
  Recorded best = recordAttempt(dir);
  best.replay.header.finished = true;  // the practice ground has no finish; this run counts as one
  std::string bestFile;
  for (const auto& e : fs::directory_iterator(dir + "/Practice"))
    if (e.path().extension() == ".slreplay") bestFile = e.path().string();
  best.replay.save(bestFile);
  ASSERT_GT(best.replay.poseSamples(), 40u);

  // The player stands where the ghost starts and lets it ride off through the bike.
  struct Seen {
    std::vector<std::uint64_t> checksums;
    Vec3 bike;
  };
  auto standStill = [&](bool ghost, Vec3* ghostBody) -> Seen {
    Seen seen;
    Attempt a(dir, ghost);
    a.ride(1.0 / 60, {}, 6.0);
    seen.bike = Motorcycle_Controller::inst->body->position();
    seen.checksums = a.replay().recorded().checksums;
    Object* g = a.engine.system<RunReplays>().ghost();
    EXPECT_EQ(g != nullptr, ghost);
    if (g) {
      int parts = 0;
      for (MeshRenderer* mr : g->getComponentsInChildren<MeshRenderer>()) {
        ++parts;
        EXPECT_NE(mr->sharedMaterial(), nullptr);
        if (!mr->sharedMaterial()) continue;
        EXPECT_TRUE(mr->sharedMaterial()->transparent);
        EXPECT_LT(mr->sharedMaterial()->color.a, 0.5f);
      }
      EXPECT_GE(parts, 10) << "bike and rider";
      EXPECT_TRUE(g->getComponentsInChildren<RigidBody>().empty());
      EXPECT_TRUE(g->getComponentsInChildren<Collider>().empty());
      if (Object* body = g->transform().child(0)) *ghostBody = body->transform().position();
    }
    return seen;
  };
  Vec3 ghostAt;
  const Seen with = standStill(true, &ghostAt);
  Vec3 unused;
  const Seen without = standStill(false, &unused);
  EXPECT_EQ(with.checksums, without.checksums) << "the ghost moved the player's bike";
  EXPECT_EQ(with.bike.x, without.bike.x);
  // 6 s in, the ghost is where the best run was then (sample 30 at 5 a second), far ahead.
  const BodyPose& then = best.replay.poses[30 * best.replay.poseBodies];
  EXPECT_GT(ghostAt.x, with.bike.x + 10.0f);
  EXPECT_NEAR(ghostAt.x, then.position.x, 3.0f);
}

}  // namespace
}  // namespace sl::game
