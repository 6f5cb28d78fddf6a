// Starting a stunt level again in place (R, the pad's Back, the dialogs' RESTART): on the real
// "Level1" with real Bullet, headless. From the start the new attempt is the level's first
// start over again: its proof ride, recorded on a freshly loaded scene, plays back on the
// restarted level with every checksum matching, whatever the restart interrupted, and the
// attempt's own replay plays back on a fresh load. A tap past a checkpoint is the respawn there;
// a hold of half a second is the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "engine/replay/replay_system.h"
#include "engine/ui/widgets.h"
#include "game/replay/proof_replay.h"
#include "game/replay/run_replays.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/ride_clock.h"
#include "support/process.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
using Phase = GameplayManger::Phase;
const fs::path kProofs = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs";
constexpr double kFrame = 1.0 / 60;

GameplayManger& manager() {
  GameplayManger* m = GameplayManger::inst.get();
  if (!m) throw std::runtime_error("no stunt manager");
  return *m;
}

Replay proof(const std::string& stem) { return Replay::load((kProofs / (stem + ".slreplay")).string()); }

// The proof script of a level up to (not including) a frame: its keys stay as they are then.
std::shared_ptr<ScriptedInput> proofScriptBefore(int level, std::int64_t frame) {
  std::ifstream in(kProofs / ("level_0" + std::to_string(level) + ".txt"));
  std::stringstream kept;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#' && std::stoll(line) < frame) kept << line << "\n";
  return std::make_shared<ScriptedInput>(ScriptedInput::parse(kept.str(), "proof script"));
}

// Level n as the game starts it, driven by keys and pad buttons set frame by frame.
struct Level {
  explicit Level(int n, const std::string& replayFolder = {}, std::shared_ptr<InputSource> input = nullptr)
      : ride({"Level1", n}, std::move(input)) {
    engine().system<ReplaySystem>().setFolder(replayFolder);
    engine().system<RunReplays>();
  }
  Engine& engine() { return ride.engine(); }
  ReplaySystem& replay() { return engine().system<ReplaySystem>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ride.frame();
  }
  void key(Key k, bool down) { engine().input().raw().keys[static_cast<std::size_t>(k)] = down; }
  void pad(int b, bool down) { engine().input().raw().gamepad[static_cast<std::size_t>(b)] = down; }
  // Plays a proof ride from the scene's first step until `stop` says so (or it ends).
  void proofUntil(const std::string& stem, const std::function<bool()>& stop) {
    replay().startPlayback(proof(stem));
    while (replay().playing() && !stop()) ride.frame();
    replay().stopPlayback();
  }
  // Frames until the restarted level is built (the next frame).
  void untilRebuilt() {
    for (int i = 0; i < 5 && (manager().restarting() || !Motorcycle_Controller::inst); ++i) ride.frame();
    ASSERT_FALSE(manager().restarting());
    ASSERT_TRUE(Motorcycle_Controller::inst);
  }
  bool hintShown() {
    Object* o = engine().find("Hud/RestartHold");
    return o && o->activeInHierarchy();
  }
  float hintFill() {
    Object* o = engine().find("Hud/RestartHold/Track/Fill");
    auto* r = o ? o->getComponent<RectTransform>() : nullptr;
    return r ? r->size.x : -1;
  }
  CourseRide ride;
};

// The ways to start from the start: a tap of R or Back (no checkpoint passed), a hold of R past
// one, the dialogs' RESTART.
enum class How { TapR, TapBack, HoldR, Button };

void restartFromStart(Level& l, How how) {
  const int before = manager().restarts();
  switch (how) {
    case How::TapR:
    case How::TapBack: {
      const bool r = how == How::TapR;
      r ? l.key(Key::R, true) : l.pad(GameplayManger::kPadBack, true);
      l.frames(1);
      r ? l.key(Key::R, false) : l.pad(GameplayManger::kPadBack, false);
      break;
    }
    case How::HoldR:
      // Held until it acts; let go once the level is built again (the count-in has begun).
      l.key(Key::R, true);
      for (int i = 0; i < 40 && manager().restarts() == before; ++i) l.frames(1);
      break;
    case How::Button: manager().restart_game_play(); break;
  }
  ASSERT_EQ(manager().restarts(), before + 1);
  l.untilRebuilt();
  l.key(Key::R, false);
}

bool inFlip() {
  Motorcycle_Controller* b = Motorcycle_Controller::inst.get();
  return b && b->inAir() && b->body && std::abs(b->body->angularVelocity().z) > 2;
}

struct Moment {
  std::string name;
  int level;
  std::function<void(Level&)> reach;
  How how;
};

// Whatever the restart broke into, the level starts as freshly loaded: the proof ride, recorded
// on a scene just loaded, plays on the restarted one to the finish matching every checksum.
TEST(InstantRestart, FromTheStartTheProofRidePlaysBackOnTheRestartedLevel) {
  const std::vector<Moment> moments = {
      {"the first countdown", 1, [](Level& l) { l.frames(90); }, How::TapBack},
      {"the middle of a flip", 1,
       [](Level& l) {
         l.proofUntil("level_01", inFlip);
         ASSERT_TRUE(inFlip()) << "the proof turns in the air";
       },
       How::HoldR},
      {"a crash", 2,
       [](Level& l) {
         l.proofUntil("level_02_respawn", [] { return Motorcycle_Controller::crashed; });
         ASSERT_TRUE(Motorcycle_Controller::crashed);
         l.frames(20);
       },
       How::HoldR},
      {"the fail dialog", 2,
       [](Level& l) {
         l.proofUntil("level_02_respawn", [] { return Motorcycle_Controller::crashed; });
         l.frames(150);
         ASSERT_EQ(manager().phase(), Phase::Failed);
         ASSERT_LT(l.engine().time().timeScale, 0.01f) << "the dialog is up and the game frozen";
       },
       How::Button},
      {"the complete dialog", 1,
       [](Level& l) {
         l.proofUntil("level_01", [] { return false; });
         l.frames(200);
         ASSERT_EQ(manager().phase(), Phase::Completed);
       },
       How::Button},
      {"a restart's count-in", 1,
       [](Level& l) {
         l.frames(260);
         restartFromStart(l, How::TapR);
         l.frames(15);
       },
       How::TapR},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE("restart from " + m.name);
    const Replay ride = proof("level_0" + std::to_string(m.level));
    Level l(m.level);
    m.reach(l);
    if (::testing::Test::HasFatalFailure()) return;
    restartFromStart(l, m.how);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(manager().phase(), Phase::Starting);
    EXPECT_FALSE(Checkpoint::lastPoint);
    EXPECT_EQ(Motorcycle_Controller::score, 0);
    EXPECT_EQ(l.engine().system<trials::RideClock>().steps(), 0);
    EXPECT_EQ(l.engine().time().timeScale, 1.0f);
    for (const char* d : {"Hud/Pause", "Hud/LevelFail", "Hud/LevelComplete"})
      EXPECT_FALSE(l.engine().find(d)->activeSelf()) << d;
    l.replay().startPlayback(ride);
    for (int i = 0; i < 6000 && l.replay().playing(); ++i) l.frames(1);
    EXPECT_FALSE(l.replay().divergedAtSecond().has_value()) << "diverged at " << *l.replay().divergedAtSecond() << " s";
    EXPECT_EQ(l.replay().checksumsMatched(), ride.checksums.size());
    l.frames(120);
    EXPECT_EQ(manager().phase(), Phase::Completed) << "the proof finishes on the restarted level";
  }
}

// The restarted attempt is recorded as a run of its own, and that run plays back on a freshly
// loaded level: at 60 frames a second as recorded and at 30.
TEST(InstantRestart, TheRestartedAttemptsReplayPlaysBackOnAFreshLoad) {
  const std::string folder = test::tempDir("instant_restart");
  std::string saved;
  {
    Level l(1, folder);
    l.frames(300);
    l.key(Key::Up, true);
    l.frames(120);
    restartFromStart(l, How::TapR);
    const std::string first = l.engine().system<RunReplays>().lastSaved();
    EXPECT_FALSE(first.empty()) << "the interrupted attempt is kept";
    // The new attempt: gas through the count-in and beyond, a lean back, then a lean forward.
    l.frames(200);
    l.key(Key::Left, true);
    l.frames(25);
    l.key(Key::Left, false);
    l.frames(140);
    l.key(Key::Right, true);
    l.frames(20);
    l.key(Key::Right, false);
    l.frames(200);
    ASSERT_TRUE(l.replay().recording());
    EXPECT_GT(l.replay().recorded().steps.size(), 400u);
    // Its count-in held the bike for 0.6 s of its steps.
    std::size_t held = 0;
    for (const StepInput& s : l.replay().recorded().steps) held += s.game & 1;
    EXPECT_NEAR(static_cast<double>(held), GameplayManger::kCountIn / 0.02, 2.0);
    restartFromStart(l, How::TapR);
    saved = l.engine().system<RunReplays>().lastSaved();
    ASSERT_NE(saved, first);
  }
  const Replay run = Replay::load(saved);
  EXPECT_EQ(run.header.bike, "Bike_0");
  ASSERT_GE(run.checksums.size(), 8u);
  for (const double frame : {kFrame, 1.0 / 30}) {
    const ProofPlayback p = playProof(run, frame);
    EXPECT_FALSE(p.diverged) << "at " << 1 / frame << " fps: diverged at " << p.divergedAt << " s";
    EXPECT_EQ(p.matched, run.checksums.size()) << "at " << 1 / frame << " fps";
  }
}

// The frame of level 1's proof script half a second after it passes its first checkpoint.
std::int64_t pastFirstCheckpoint() {
  Level l(1, {}, proofScriptBefore(1, 1 << 20));
  while (!Checkpoint::lastPoint && l.ride.frameCount() < 1600) l.frames(1);
  EXPECT_TRUE(Checkpoint::lastPoint) << "the proof passes a checkpoint";
  return l.ride.frameCount() + 30;
}

// Past a checkpoint, a tap of R is C: the same new bike at the same step, riding on to the
// same state step for step, with the clock running on; the hint shows while R is down. The
// ride with the tap plays back from its replay, which carries the tap.
TEST(InstantRestart, ATapPastACheckpointIsTheRespawnThere) {
  const std::string folder = test::tempDir("instant_restart_tap");
  const std::int64_t at = pastFirstCheckpoint();
  auto rideOn = [](Level& l, std::vector<std::uint64_t>& hashes) {
    l.key(Key::Up, true);
    for (int i = 0; i < 240; ++i) {
      if (i == 100) l.key(Key::Left, true);
      if (i == 120) l.key(Key::Left, false);
      l.frames(1);
      hashes.push_back(bikeStateHash());
    }
    l.key(Key::Up, false);
  };
  std::vector<std::uint64_t> byC, byR;
  {
    Level l(1, {}, proofScriptBefore(1, at));
    l.frames(static_cast<int>(at));
    ASSERT_TRUE(Checkpoint::lastPoint);
    const Ref<Object> bikeBefore = Motorcycle_Controller::inst->object().ref();
    // C acts in the step of the frame it comes in; the tap below, a step after its let-go.
    l.frames(3);
    l.key(Key::C, true);
    l.frames(1);
    l.key(Key::C, false);
    rideOn(l, byC);
    EXPECT_FALSE(bikeBefore) << "C made a new bike";
  }
  {
    Level l(1, folder, proofScriptBefore(1, at));
    l.frames(static_cast<int>(at));
    const Object* point = Checkpoint::lastPoint.get();
    const Ref<Object> bikeBefore = Motorcycle_Controller::inst->object().ref();
    const std::int64_t clockAtTap = l.engine().system<trials::RideClock>().steps();
    l.key(Key::R, true);
    l.frames(1);
    EXPECT_TRUE(l.hintShown()) << "held past a checkpoint, the hint says a hold starts over";
    l.frames(1);
    EXPECT_GT(l.hintFill(), 0);
    l.key(Key::R, false);
    l.frames(2);
    EXPECT_FALSE(l.hintShown());
    EXPECT_EQ(Checkpoint::lastPoint.get(), point);
    EXPECT_EQ(manager().restarts(), 0);
    rideOn(l, byR);
    EXPECT_FALSE(bikeBefore) << "the tap made a new bike";
    EXPECT_GT(l.engine().system<trials::RideClock>().steps(), clockAtTap + 200) << "the clock runs on";
    restartFromStart(l, How::HoldR);
    const Replay run = Replay::load(l.engine().system<RunReplays>().lastSaved());
    std::size_t taps = 0;
    for (const StepInput& s : run.steps) taps += (s.game & 4) != 0;
    EXPECT_EQ(taps, 1u) << "the replay carries the tap";
    const ProofPlayback p = playProof(run, kFrame);
    EXPECT_FALSE(p.diverged) << "diverged at " << p.divergedAt << " s";
    EXPECT_EQ(p.matched, run.checksums.size());
  }
  ASSERT_EQ(byC.size(), byR.size());
  EXPECT_TRUE(byC == byR) << "after the respawn the tap's ride and C's differ";
}

// Behind the pause dialog and behind the fail dialog (both with the game frozen), a tap past a
// checkpoint still goes back to it: the dialog closes, time runs, the rider is on a new bike.
TEST(InstantRestart, BehindAFrozenDialogATapGoesBackToTheCheckpoint) {
  struct Case {
    std::string name;
    std::function<void(Level&)> reach;
    const char* dialog;
  };
  const std::vector<Case> cases = {
      {"pause",
       [](Level& l) {
         l.proofUntil("level_02", [] { return static_cast<bool>(Checkpoint::lastPoint); });
         l.frames(30);
         l.key(Key::Escape, true);
         l.frames(1);
         l.key(Key::Escape, false);
         l.frames(60);
       },
       "Hud/Pause"},
      {"crash",
       [](Level& l) {
         l.proofUntil("level_02_respawn", [] { return Motorcycle_Controller::crashed; });
         l.frames(150);
       },
       "Hud/LevelFail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level l(2);
    c.reach(l);
    ASSERT_TRUE(Checkpoint::lastPoint);
    ASSERT_TRUE(l.engine().find(c.dialog)->activeSelf());
    ASSERT_LT(l.engine().time().timeScale, 0.01f) << "frozen behind the dialog";
    const Ref<Object> bikeBefore = Motorcycle_Controller::inst->object().ref();
    const float pointX = Checkpoint::lastPoint->transform().position().x;
    l.key(Key::R, true);
    l.frames(3);
    l.key(Key::R, false);
    l.frames(3);
    EXPECT_FALSE(l.engine().find(c.dialog)->activeSelf());
    EXPECT_EQ(l.engine().time().timeScale, 1.0f);
    EXPECT_EQ(manager().phase(), Phase::Riding);
    EXPECT_EQ(manager().restarts(), 0);
    EXPECT_FALSE(bikeBefore) << "a new bike";
    ASSERT_TRUE(Motorcycle_Controller::inst);
    EXPECT_NEAR(Motorcycle_Controller::inst->body->position().x, pointX, 2.0f) << "at the checkpoint";
  }
}

// Past a checkpoint the hold decides: under half a second it is still a tap (nothing restarts
// while R is down), at half a second it starts over from the spawn, the hint's bar filling on
// the way; a count-in of 0.6 s then lets the bike go.
TEST(InstantRestart, AHoldPastACheckpointStartsFromTheStart) {
  Level l(1);
  l.proofUntil("level_01", [] { return static_cast<bool>(Checkpoint::lastPoint); });
  ASSERT_TRUE(Checkpoint::lastPoint);
  const float spawnX = l.engine().find("Spawns/Level_01")->transform().position().x;
  l.key(Key::R, true);
  std::vector<float> fills;
  for (int i = 0; i < 28; ++i) {
    l.frames(1);
    fills.push_back(l.hintFill());
  }
  EXPECT_EQ(manager().restarts(), 0) << "0.47 s is not yet a hold";
  EXPECT_TRUE(l.hintShown());
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_LT(fills.front(), fills.back());
  l.frames(4);
  EXPECT_EQ(manager().restarts(), 1);
  EXPECT_FALSE(l.hintShown());
  l.untilRebuilt();
  l.frames(20);
  l.key(Key::R, false);  // letting go after the hold is not a tap
  l.frames(1);
  EXPECT_EQ(manager().restarts(), 1);
  EXPECT_FALSE(Checkpoint::lastPoint);
  Motorcycle_Controller& bike = *Motorcycle_Controller::inst;
  EXPECT_NEAR(bike.body->position().x, spawnX, 1.0f);
  EXPECT_TRUE(bike.body->isKinematic) << "held in the count-in";
  EXPECT_TRUE(l.engine().find("Hud/CountDown")->activeSelf());
  l.frames(20);
  EXPECT_FALSE(bike.body->isKinematic) << "let go after 0.6 s";
  EXPECT_EQ(manager().phase(), Phase::Riding);
  EXPECT_FALSE(l.engine().find("Hud/CountDown")->activeSelf());
}

}  // namespace
}  // namespace sl::game
