#pragma once
// Where the level flows hand a finished ride to the timed-run records.
#include <optional>

#include "game/trials/trial_records.h"

namespace sl {
class Engine;
}

namespace sl::game::trials {

// The stunt level being played was finished now: its time (the ride clock), score and bike go
// to the records of the level; the result stays for the complete dialog.
void finishStuntRide(Engine& engine);
// The same for race level `level` (1-based): its time, records and the medal against the
// level's targets (none when the level carries none).
void finishRaceRide(Engine& engine, int level, const MedalTimes* medals);

// The last finished ride of this scene, if any (cleared when a ride starts again).
const std::optional<FinishResult>& lastFinish();
// The level key of that ride ("stunt 3"), empty when none.
const std::string& lastFinishLevel();
void clearLastFinish();

// "01:02.34" lines of a result, as the complete dialog shows them.
std::string timeLine(const FinishResult& r);
std::string medalLine(const FinishResult& r);
std::string nextMedalLine(const FinishResult& r);

}  // namespace sl::game::trials
