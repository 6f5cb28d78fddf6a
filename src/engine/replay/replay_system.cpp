/*
 * Records or plays a ride in lockstep with the physics. beforePhysicsStep captures the current
 * input or overwrites it with the recorded one; physicsStep then counts the step and, at each
 * checksum interval, stores the state hash or compares it with the stored one. Both rely on the
 * shared step_, so the two must be called in pairs, in that order. A mismatch is reported once and
 * playback goes on; when the steps run out, the outcome is logged and onEnd is called.
 */
#include "engine/replay/replay_system.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

namespace sl {

void ReplaySystem::startRecording(ReplayHeader header) {
  rec_ = Replay{};
  rec_.header = std::move(header);
  // The engine's own step length replaces whatever the caller put in the header, since playback
  // must step the same way.
  rec_.header.fixedDeltaTime = engine_.time().fixedDeltaTime;
  // physicsStep takes a remainder by this, so it cannot stay zero.
  if (rec_.header.checksumEvery == 0) rec_.header.checksumEvery = 1;
  recording_ = true;
  full_ = false;
  stepTaken_ = false;
  step_ = 0;
}

Replay ReplaySystem::stopRecording() {
  recording_ = false;
  // The replay is moved out, so rec_ holds nothing dependable until startRecording assigns a new
  // one.
  return std::move(rec_);
}

void ReplaySystem::startPlayback(Replay replay) {
  recording_ = false;
  play_ = std::move(replay);
  playing_ = true;
  step_ = 0;
  matched_ = 0;
  divergedAt_.reset();
  // The negated range also catches NaN, and a zero interval would be a division by zero in
  // physicsStep.
  if (!(play_.header.fixedDeltaTime >= kMinFixedDeltaTime && play_.header.fixedDeltaTime <= kMaxFixedDeltaTime) ||
      play_.header.checksumEvery == 0) {
    // A replay made in code past the reader's checks: nothing of it can be played.
    log::error("replay: its step length or checksum interval is out of range; nothing is played");
    play_.steps.clear();
    play_.checksums.clear();
  } else if (play_.header.fixedDeltaTime != engine_.time().fixedDeltaTime) {
    // The steps are the replay's; a different step would not be the same ride.
    engine_.time().fixedDeltaTime = play_.header.fixedDeltaTime;
  }
  // An empty replay ends here, so onEnd can run before startPlayback returns.
  if (play_.steps.empty()) endPlayback();
}

void ReplaySystem::beforePhysicsStep(float) {
  if (playing_) {
    if (step_ < static_cast<std::int64_t>(play_.steps.size())) {
      const StepInput& s = play_.steps[static_cast<std::size_t>(step_)];
      applyStep(s, engine_.input().current());
      if (applyGame) applyGame(s.game);
    }
  } else if (recording_) {
    // A ride past the longest a reader takes stops growing (it would be a file no one reads):
    // the steps after it are not in the replay.
    stepTaken_ = rec_.steps.size() < maxRideSteps(rec_.header.fixedDeltaTime);
    // physicsStep also reads stepTaken_ and skips the count, which keeps step_ equal to the number
    // of recorded steps. full_ limits the log to one line per recording.
    if (!stepTaken_) {
      if (!full_) log::error("replay: the ride is longer than a replay holds; the rest is not recorded");
      full_ = true;
      return;
    }
    // This is sample 0, the state before any recorded step.
    if (rec_.steps.empty()) samplePose();
    StepInput s = captureStep(engine_.input().current());
    if (captureGame) s.game = captureGame();
    rec_.steps.push_back(s);
  }
}

void ReplaySystem::physicsStep(float) {
  if (!playing_ && !recording_) return;
  if (recording_ && !stepTaken_) return;
  // Counted first, so step_ is the number of steps done: with an interval of 50 the first checksum
  // falls at step 50, where n is 1 and the index is 0.
  ++step_;
  if (recording_) {
    if (step_ % rec_.header.checksumEvery == 0) rec_.checksums.push_back(stateHash());
    if (rec_.header.poseEvery && step_ % rec_.header.poseEvery == 0) samplePose();
    return;
  }
  const std::uint32_t every = play_.header.checksumEvery;
  if (step_ % every == 0) {
    const auto n = static_cast<std::size_t>(step_ / every);
    // After a divergence no more hashes are compared, so onDiverge runs at most once per playback.
    if (n <= play_.checksums.size() && !divergedAt_) {
      const std::uint64_t now = stateHash();
      if (now == play_.checksums[n - 1]) {
        ++matched_;
      } else {
        divergedAt_ = static_cast<std::uint32_t>(n);
        char buf[240];
        std::snprintf(buf, sizeof buf,
                      "replay diverges at %u s (step %" PRId64
                      "): the bike is not where the recording had it (recorded by version %s); what follows is not "
                      "the recorded ride",
                      static_cast<unsigned>(n), step_, play_.header.gameVersion.c_str());
        log::error(buf);
        if (onDiverge) onDiverge(*divergedAt_);
      }
    }
  }
  if (step_ >= static_cast<std::int64_t>(play_.steps.size())) endPlayback();
}

void ReplaySystem::samplePose() {
  if (!poses_ || !rec_.header.poseEvery) return;
  scratch_.clear();
  poses_(scratch_);
  if (rec_.poses.empty()) {
    // The limit is the one decode applies to the body count.
    if (scratch_.empty() || scratch_.size() > 1024) return;
    rec_.poseBodies = static_cast<std::uint16_t>(scratch_.size());
  }
  if (!rec_.poseBodies) return;
  // A bike made again (a respawn) keeps its count; a sample without one repeats the last.
  if (scratch_.empty() && !rec_.poses.empty()) scratch_.assign(rec_.poses.end() - rec_.poseBodies, rec_.poses.end());
  // Makes every sample exactly poseBodies long, which the flat poses array depends on. A longer
  // one is cut; with 5 expected and 3 given, the third is repeated twice.
  scratch_.resize(rec_.poseBodies, scratch_.empty() ? BodyPose{} : scratch_.back());
  rec_.poses.insert(rec_.poses.end(), scratch_.begin(), scratch_.end());
}

void ReplaySystem::endPlayback() {
  // Cleared before onEnd runs, so a callback that starts another playback is not switched off
  // afterwards.
  playing_ = false;
  final_ = stateHash();
  char buf[200];
  if (divergedAt_)
    std::snprintf(buf, sizeof buf, "replay ended after %" PRId64 " steps: diverged at %u s, final state %016" PRIx64,
                  step_, static_cast<unsigned>(*divergedAt_), final_);
  else if (matched_ == 0)
    std::snprintf(buf, sizeof buf,
                  "replay ended after %" PRId64
                  " steps: verified nothing (the replay holds no checksum), final "
                  "state %016" PRIx64,
                  step_, final_);
  else
    std::snprintf(buf, sizeof buf,
                  "replay ended after %" PRId64 " steps: matches all %u checksums, final state %016" PRIx64, step_,
                  static_cast<unsigned>(matched_), final_);
  log::info(buf);
  if (onEnd) onEnd();
}

}  // namespace sl
