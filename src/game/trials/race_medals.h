#pragma once
// Medal times of the race levels. A race level has no proof ride; the pace to beat is its
// computer opponent's, ridden headless on the real level and physics at each difficulty (the
// opponent is deterministic: the same level gives the same times on every run). The fastest of
// those rides is the race's P, and the stunt levels' rule turns it into the four targets
// (medalTimesForProof): platinum 3 % under it, gold at it, silver 10 % over, bronze 30 % over.
// The fastest, not the expert's alone: where cars cross the track the expert's eager pace can
// leave it waiting longer for a gap than the normal rider, who arrives when the lane is clear.
#include <cstdint>
#include <string>

#include "game/trials/ride_time.h"

namespace sl::game::trials {

struct OpponentRun {
  bool finished = false;
  std::int64_t centis = 0;  // start of the race to the end of its path, steps' clock
  int crashes = 0;
};

// Rides race level `level` (1-based) with the opponent at `difficulty` and no one on the
// player's bike, for at most `maxSeconds` of race time.
OpponentRun rideRaceOpponent(int level, int difficulty, const std::string& assetsDir = "", double maxSeconds = 150);

// The race's pace: the fastest finished ride of the opponent at easy, normal and expert, in
// centiseconds; 0 when none finishes.
std::int64_t raceMedalPace(int level, const std::string& assetsDir = "");

}  // namespace sl::game::trials
