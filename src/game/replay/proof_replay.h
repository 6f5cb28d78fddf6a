#pragma once
// The levels' proof rides as replays: a proof script played on its level, recorded step by
// step, and a replay played back on the level as the game sets it up.
#include <string>

#include "engine/replay/replay_file.h"

namespace sl::game {

struct ProofPlayback {
  bool finished = false;    // the finish was reached after the last step
  bool diverged = false;    // a checksum did not match
  unsigned divergedAt = 0;  // the second it first did not
  unsigned matched = 0;     // checksums that matched
  std::int64_t steps = 0;   // steps played
  std::uint64_t finalState = 0;
};

// Plays the input script (frames at 60 a second) on the level until the finish; throws
// std::runtime_error when it does not get there.
Replay recordProof(int level, int vehicle, const std::string& scriptText, const std::string& scriptName);

// Plays the replay on the level its header names, at the given frame time.
ProofPlayback playProof(const Replay& replay, double frameTime);

}  // namespace sl::game
