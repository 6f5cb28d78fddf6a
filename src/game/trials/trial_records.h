#pragma once
// What the settings store keeps of a level's timed runs: the best time, the best medal, and
// the five best finished runs (time, score, bike, date). Keys name the level ("stunt 3",
// "race 2"); a value of the wrong type or a damaged list reads as nothing kept (a damaged
// entry is dropped and named in the log), so a damaged store costs records, never the game.
#include <cstdint>
#include <string>
#include <vector>

#include "game/trials/ride_time.h"

namespace sl {
class Settings;
}

namespace sl::game::trials {

inline constexpr int kRecordsKept = 5;

struct RunRecord {
  std::int64_t centis = 0;
  std::int32_t score = 0;
  int bike = 0;              // garage index
  std::int64_t dateSec = 0;  // wall clock, seconds since 1970
  bool operator==(const RunRecord&) const = default;
};

// The level's key part: "stunt N" for stunt level N, "race N" for race level N.
std::string stuntLevelKey(int levelNumber);
std::string raceLevelKey(int levelNumber);
// "user NAME" for a player's own level: never the key of a shipped level.
std::string userLevelKey(const std::string& name);
// The key of the stunt level being played: the player's own level when one plays, else level N.
std::string playedStuntLevelKey(int levelNumber);

std::string bestTimeKey(const std::string& level);
std::string bestMedalKey(const std::string& level);
std::string recordsKey(const std::string& level);

// The best time kept (centiseconds), or 0 when there is none or the value is unusable.
std::int64_t bestTime(const Settings& s, const std::string& level);
Medal bestMedal(const Settings& s, const std::string& level);

// The records as kept, best first. Entries that do not read (wrong count of fields, numbers out
// of range) are dropped and logged.
std::vector<RunRecord> loadRecords(const Settings& s, const std::string& level);
std::string encodeRecords(const std::vector<RunRecord>& records);
std::vector<RunRecord> decodeRecords(const std::string& text, const std::string& what);

// True when a ranks before b: the shorter time, then the higher score, then the earlier date
// (a tie keeps the run that set it first).
bool recordBefore(const RunRecord& a, const RunRecord& b);
// The run put in its place among the records, the list cut to kRecordsKept; returns its rank
// (0 = best) or -1 when it did not make the list.
int insertRecord(std::vector<RunRecord>& records, const RunRecord& run);

// A finished run as the complete dialog shows it.
struct FinishResult {
  RunRecord run;  // as kept in the records
  std::int64_t centis = 0;
  std::int32_t score = 0;
  std::int64_t previousBest = 0;  // 0: none before
  std::int64_t best = 0;
  Medal medal = Medal::None;      // of this run
  Medal bestMedal = Medal::None;  // the best ever, this run included
  NextMedal next;                 // the medal above this run's and how far off it was
  bool hasMedals = false;         // the level has target times
  int rank = -1;                  // among the records, -1 not in
};

// Records a finished run of `level`: the best time and medal (kept only when better) and the
// records list. Returns what the complete dialog shows.
FinishResult recordFinish(Settings& s, const std::string& level, const RunRecord& run, const MedalTimes* medals);

}  // namespace sl::game::trials
