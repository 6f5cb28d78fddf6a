#pragma once
// The replays behind a level's records, kept beside the game's own runs so that each record can
// be raced as a ghost or watched: <replays>/records/<level>/<centis>-<date>.slreplay, one per
// record, the rest removed as records drop off the list.
#include <string>

#include "game/trials/trial_records.h"

namespace sl {
class Engine;
}

namespace sl::game::trials {

// "stunt-3": the level key as a folder name.
std::string levelFolderName(const std::string& level);
// "5514-1767312000.slreplay"
std::string recordFileName(const RunRecord& r);
// <replays root>/records/<level folder>; empty when the engine keeps no replays.
std::string recordsFolder(Engine& engine, const std::string& level);
// The file behind a record, if it is there.
std::string recordFile(Engine& engine, const std::string& level, const RunRecord& r);

// The game saved the replay of the ride just finished at `saved`: when that ride made the
// records, a copy goes beside them, and files of runs no longer on the list are removed.
void keepRecordReplay(Engine& engine, const std::string& saved);
// A new ride: its replay is not kept yet.
void resetKeptReplay();

// The ghost a level rides with: the record the player chose to race (settings key
// kGhostChoiceKey, "<level>|<file>"), while its file is there; else `fallback` (the best run).
inline constexpr const char* kGhostChoiceKey = "ghost run";
std::string chosenGhost(Engine& engine, const std::string& fallback);
void chooseGhost(Engine& engine, const std::string& level, const RunRecord& r);
// The target ghost: the level's proof ride (assets/levels/proofs/level_NN.slreplay, which the
// content tools record with its pose samples), chosen as "<level>|target".
inline constexpr const char* kTargetGhost = "target";
void chooseTarget(Engine& engine, const std::string& level);
// The proof ride of stunt level n (1-based) in the game's content, or empty when there is none.
std::string targetRunFile(Engine& engine, int level);

// The replay theatre's scene and the settings key naming the replay it plays (a path relative
// to the data folder).
inline constexpr const char* kTheatreScene = "Theatre";
inline constexpr const char* kTheatreReplayKey = "Theatre Replay";
// Opens the theatre on a record's replay; false (and a notice on screen) when there is no file
// or no theatre.
bool watchRecord(Engine& engine, const std::string& level, const RunRecord& r);

}  // namespace sl::game::trials
