/*
 * Rides a level without a player at the controls, either from an input script to make a replay or
 * from a replay to check it. Both ways build a CourseRide, hook the game's state into its replay
 * system before starting, and step frames until the ride ends or a frame limit stops it.
 */
#include "game/replay/proof_replay.h"

#include <memory>
#include <stdexcept>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_system.h"
#include "game/replay/run_replays.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"

namespace sl::game {

namespace {
// Two minutes and the countdown: no proof is longer.
constexpr double kLongest = 140.0;
}  // namespace

Replay recordProof(int level, int vehicle, const std::string& scriptText, const std::string& scriptName) {
  auto script = std::make_shared<ScriptedInput>(ScriptedInput::parse(scriptText, scriptName));
  CourseRideOptions o;
  o.level = level;
  o.vehicle = vehicle;
  o.frameTime = 1.0 / 60.0;
  CourseRide ride(o, script);
  auto& replay = ride.engine().system<ReplaySystem>();
  hookRideReplays(replay);
  ReplayHeader h;
  h.gameVersion = kGameVersion;
  h.level = o.scene;
  h.bike = Motorcycle_Controller::inst ? Motorcycle_Controller::inst->object().name : std::string();
  // Read from the ride's own engine, so the header describes the level and bike as they were
  // actually set up.
  h.settings = rideSettings(ride.engine());
  // Pose samples as a run of the game has them: the proof is the level's target ghost.
  replay.startRecording(h);
  // 140 seconds at 60 frames give 8400 frames, so a script that gets stuck still ends.
  const auto maxFrames = static_cast<std::int64_t>(kLongest * 60);
  while (!ride.finished() && ride.frameCount() < maxFrames) ride.frame();
  Replay out = replay.stopRecording();
  if (!ride.finished()) throw std::runtime_error(scriptName + ": the ride does not reach the finish");
  out.header.finished = true;
  out.header.score = Motorcycle_Controller::score;
  // Length comes from the physics steps, not the frames: 3000 steps of 0.02 are 60 seconds.
  out.header.seconds = static_cast<float>(out.steps.size()) * out.header.fixedDeltaTime;
  return out;
}

ProofPlayback playProof(const Replay& r, double frameTime) {
  CourseRideOptions o;
  o.scene = r.header.level;
  auto number = [&](const char* key, int fallback) {
    auto it = r.header.settings.find(key);
    // A missing setting falls back, but text that does not start with a number makes stoi throw.
    return it == r.header.settings.end() ? fallback : std::stoi(it->second);
  };
  o.level = number("Selected Level", 0);
  o.vehicle = number("vehicle", 0);
  o.frameTime = frameTime;
  // No script is passed: the input comes from the replay.
  CourseRide ride(o, nullptr);
  auto& replay = ride.engine().system<ReplaySystem>();
  hookRideReplays(replay);
  replay.startPlayback(r);
  // The limit follows the frame time, which must be above zero.
  const auto maxFrames = static_cast<std::int64_t>(kLongest / frameTime);
  while (replay.playing() && ride.frameCount() < maxFrames) ride.frame();
  ProofPlayback out;
  // Taken before the extra frames below, so the figures describe the playback alone.
  out.steps = replay.stepsPlayed();
  out.matched = replay.checksumsMatched();
  out.diverged = replay.divergedAtSecond().has_value();
  out.divergedAt = replay.divergedAtSecond().value_or(0);
  out.finalState = replay.finalState();
  // The finish flow (the complete dialog) opens a moment after the finish step.
  for (int i = 0; i < static_cast<int>(3.0 / frameTime) && !ride.finished(); ++i) ride.frame();
  out.finished = ride.finished();
  return out;
}

}  // namespace sl::game
