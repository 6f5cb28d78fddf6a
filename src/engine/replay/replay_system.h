#pragma once
// Records the input of every physics step and plays it back, step by step, whatever the frame
// rate. Installed right after physics, so its checksums see the state each step left.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/subsystem.h"
#include "engine/replay/replay_file.h"

namespace sl {

class Engine;

class ReplaySystem : public Subsystem {
 public:
  // The state a checksum covers (the game's bike); 0 when there is none yet.
  using StateHash = std::function<std::uint64_t()>;

  explicit ReplaySystem(Engine& engine) : engine_(engine) {}

  void setStateHash(StateHash hash) { hash_ = std::move(hash); }
  // The bike's bodies as a ghost of the run shows them (the game's bike); none without a bike.
  using PoseSource = std::function<void(std::vector<BodyPose>&)>;
  void setPoseSource(PoseSource source) { poses_ = std::move(source); }
  // The game's bits of each step (StepInput::game): read when recording, set back when playing.
  std::function<std::uint8_t()> captureGame;
  std::function<void(std::uint8_t)> applyGame;
  // Puts the ride's settings in place before a playback's scene loads (the game's: which
  // level, which bike).
  std::function<void(const ReplayHeader&)> prepare;
  // Steps recorded (or played) so far in this run.
  std::int64_t step() const { return step_; }
  // Where the game keeps its replays (the data folder's replays/); empty keeps none.
  void setFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& folder() const { return folder_; }
  std::uint64_t stateHash() const { return hash_ ? hash_() : 0; }

  // Recording: from the next physics step on.
  void startRecording(ReplayHeader header);
  bool recording() const { return recording_; }
  // Ends the recording and hands it over.
  Replay stopRecording();
  const Replay& recorded() const { return rec_; }

  // Playback: from the next physics step on. Ends after its last step (then onEnd runs).
  void startPlayback(Replay replay);
  bool playing() const { return playing_; }
  // Stops a playback where it is (a viewer leaving): no end line, onEnd does not run.
  void stopPlayback() { playing_ = false; }
  const Replay& playback() const { return play_; }
  // The second (1-based checksum number) at which playback first stopped matching.
  std::optional<std::uint32_t> divergedAtSecond() const { return divergedAt_; }
  std::int64_t stepsPlayed() const { return step_; }
  std::uint32_t checksumsMatched() const { return matched_; }
  // True when a playback ended without a divergence and without one checksum compared: it
  // played the inputs but showed nothing about them.
  bool verifiedNothing() const { return !playing_ && !divergedAt_ && matched_ == 0; }
  // True when the recording reached the longest ride a replay holds and stopped growing.
  bool recordingFull() const { return full_; }
  // The state checksum right after the replay's last step (later steps of that frame are the
  // viewer's own).
  std::uint64_t finalState() const { return final_; }
  std::function<void()> onEnd;
  // Runs once, at the step a playback first stops matching.
  std::function<void(std::uint32_t second)> onDiverge;

  void beforePhysicsStep(float dt) override;
  void physicsStep(float dt) override;

 private:
  void endPlayback();

  Engine& engine_;
  StateHash hash_;
  PoseSource poses_;
  std::vector<BodyPose> scratch_;
  void samplePose();
  std::string folder_;
  bool recording_ = false, playing_ = false;
  bool full_ = false, stepTaken_ = false;
  Replay rec_, play_;
  std::int64_t step_ = 0;
  std::optional<std::uint32_t> divergedAt_;
  std::uint32_t matched_ = 0;
  std::uint64_t final_ = 0;
};

}  // namespace sl
