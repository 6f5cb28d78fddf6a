#pragma once
// Ride times and the medal rule. Times are whole centiseconds of physics-step time, counted
// from the end of the start countdown to the finish: the same number live, in a playback and
// from a recorded replay, at any frame rate.
#include <cstdint>
#include <string>

#include "engine/replay/replay_file.h"

namespace sl::game::trials {

// "mm:ss.cc"; past an hour the minutes keep counting ("75:02.10"). Negative reads as 0.
std::string formatRideTime(std::int64_t centis);
// "-1.24" / "+0.40": a difference in seconds with its sign, as a split shows it.
std::string formatGap(std::int64_t centis);

// Steps of the given length as centiseconds.
std::int64_t stepsToCentis(std::int64_t steps, float stepSeconds);

// The ride time of a recorded run, in steps: the steps after the countdown let the bike go
// (stunt levels, game bit 0 cleared after it was set) or after the racers went (race levels,
// game bit 1), to the end of the recording.
std::int64_t rideSteps(const Replay& run);

enum class Medal : int { None = 0, Bronze = 1, Silver = 2, Gold = 3, Platinum = 4 };
const char* medalName(Medal m);  // "BRONZE" .. "PLATINUM", "" for none

// A level's four target times, centiseconds; a time at or under a target earns its medal.
struct MedalTimes {
  std::int64_t bronze = 0, silver = 0, gold = 0, platinum = 0;
  bool valid() const { return platinum > 0 && platinum <= gold && gold <= silver && silver <= bronze; }
  std::int64_t target(Medal m) const;
  bool operator==(const MedalTimes&) const = default;
};

// The rule the content tool applies to a level's proof ride (docs/time-trials.md): platinum 3 %
// under the proof, gold at it, silver 10 % over, bronze 30 % over (rounded down for platinum,
// up for the others, to the centisecond).
MedalTimes medalTimesForProof(std::int64_t proofCentis);

Medal medalFor(std::int64_t centis, const MedalTimes& times);

// The medal above `earned` and how many centiseconds the ride was over its target; None when
// platinum was earned (or the times are not valid).
struct NextMedal {
  Medal medal = Medal::None;
  std::int64_t shortBy = 0;
};
NextMedal nextMedal(std::int64_t centis, const MedalTimes& times);

}  // namespace sl::game::trials
