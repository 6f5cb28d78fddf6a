#pragma once
// What the theatre lists: the runs the game keeps under replays/<level>/ and the files in the
// data folder's exports/, each read with the replay reader so a damaged one shows as damaged.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/replay/replay_file.h"

namespace sl::game {

// The folder (under the data folder) that exported replays go to and the file picker reads.
inline constexpr const char* kExportFolder = "exports";
// The settings key another screen sets to a replay path (relative to the data folder) to have
// the theatre open straight into playing it; the theatre clears it once read.
inline constexpr const char* kTheatreReplayKey = "Theatre Replay";
// A list shows at most this many entries; a folder with more is cut, oldest first.
inline constexpr std::size_t kMaxListed = 500;

struct TheatreEntry {
  std::string path;   // the file
  std::string group;  // the level folder's name (empty for an exported file)
  bool readable = false;
  std::string fault;  // why it cannot be read (readable false)
  ReplayHeader header;
  std::int64_t steps = 0;
};

// The kept runs, level folder by level folder (sorted by name), newest first in each.
std::vector<TheatreEntry> listKeptRuns(const std::string& replaysRoot);
// The replay files (*.slreplay) in one folder, newest first.
std::vector<TheatreEntry> listReplayFiles(const std::string& folder);

// "STUNT", "RACE" or "RACE LEVEL", from the ride's settings.
std::string runMode(const ReplayHeader& h);
// "level 3" (or "" when the ride names none).
std::string runLevel(const ReplayHeader& h);
// m:ss.cc
std::string clockText(double seconds);
// "2027-01-02 14:05" in UTC, or "" for no date.
std::string dateText(std::int64_t msSinceEpoch);
// One line of the list: mode, level, bike, time, finished or not, date; or the file and its
// fault for a damaged one.
std::string describe(const TheatreEntry& e);

// Copies a replay into dataDir/exports/ under a name made of its level and date, written whole
// then renamed. Returns the path written; throws ReplayError naming what failed.
std::string exportReplay(const Replay& r, const std::string& dataDir);

// A path another screen handed over (relative to the data folder): refused when absolute or
// when it climbs out of the folder. Returns the full path, or "" with why set.
std::string dataRelativePath(const std::string& dataDir, const std::string& rel, std::string& why);

}  // namespace sl::game
