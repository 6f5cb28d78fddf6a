#include "game/trials/record_runs.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_system.h"
#include "game/state/game_constant.h"
#include "game/trials/trials_flow.h"

namespace sl::game::trials {

namespace fs = std::filesystem;

namespace {
// One flag for the whole process: set by the first keep after a ride, and cleared by
// resetKeptReplay, without which the next ride's replay would not be copied.
bool& keptForLast() {
  static bool kept = false;
  return kept;
}

// The names this code writes: digits, one '-', digits, ".slreplay"; nothing that leaves a folder.
bool ownRecordName(const std::string& name) {
  const std::string ext = ".slreplay";
  if (name.size() <= ext.size() || name.size() > 40 || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  int dashes = 0;
  for (std::size_t i = 0; i + ext.size() < name.size(); ++i) {
    if (name[i] == '-')
      ++dashes;
    else if (name[i] < '0' || name[i] > '9')
      return false;
  }
  // "5514-1767312000.slreplay" passes; "-5.slreplay" and "5514-.slreplay" do not, since both
  // numbers must have digits.
  return dashes == 1 && name[0] != '-' && name[name.size() - ext.size() - 1] != '-';
}

void notice(Engine& engine, const std::string& words) {
  engine.system<UiSystem>().notice().post("records", "Records", words);
}
}  // namespace

// Only spaces change, so "stunt 3" becomes "stunt-3"; keys that differ only in a space or a dash
// would share a folder.
std::string levelFolderName(const std::string& level) {
  std::string out = level;
  for (char& c : out)
    if (c == ' ') c = '-';
  return out;
}

std::string recordFileName(const RunRecord& r) {
  return std::to_string(r.centis) + "-" + std::to_string(r.dateSec) + ".slreplay";
}

std::string recordsFolder(Engine& engine, const std::string& level) {
  const ReplaySystem* replay = engine.findSystem<ReplaySystem>();
  if (!replay || replay->folder().empty()) return {};
  return (fs::path(replay->folder()) / "records" / levelFolderName(level)).string();
}

std::string recordFile(Engine& engine, const std::string& level, const RunRecord& r) {
  const std::string folder = recordsFolder(engine, level);
  if (folder.empty()) return {};
  const fs::path p = fs::path(folder) / recordFileName(r);
  // The error_code form makes a file that cannot be examined count as absent instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? p.string() : std::string();
}

void keepRecordReplay(Engine& engine, const std::string& saved) {
  const auto& last = lastFinish();
  // These tests come before the flag is set, so a call that has nothing to keep does not use up
  // the ride's one copy.
  if (!last || last->rank < 0 || saved.empty() || lastFinishLevel().empty()) return;
  if (keptForLast()) return;
  // Set before the copy is tried, so a failed copy is not tried again for the same ride.
  keptForLast() = true;
  const std::string level = lastFinishLevel();
  const std::string folder = recordsFolder(engine, level);
  if (folder.empty()) return;
  std::error_code ec;
  // A failure to make the folder is not tested here; the copy then fails too, and its error is the
  // one logged.
  fs::create_directories(folder, ec);
  fs::copy_file(saved, fs::path(folder) / recordFileName(last->run), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    log::error("records: the replay of the run could not be kept in " + folder + ": " + ec.message());
    return;
  }
  // The folder holds the records' files only: a run pushed off the list goes.
  std::set<std::string> wanted;
  // The finished run must already be in the stored list at this point, or the copy just made would
  // be pruned as well.
  for (const RunRecord& r : loadRecords(engine.settings(), level)) wanted.insert(recordFileName(r));
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // Files whose names do not have the record form are left alone.
    if (ownRecordName(name) && !wanted.count(name)) fs::remove(e.path(), ec);
  }
}

// Gives the fallback whenever the stored choice does not fit: another mode, another level, a
// malformed name or a file that is gone. The setting itself is not cleared, so a choice for level
// 3 holds again when level 3 is next played.
std::string chosenGhost(Engine& engine, const std::string& fallback) {
  const Settings& s = engine.settings();
  const std::string choice = s.getString(kGhostChoiceKey, "");
  if (choice.empty() || s.getInt(GameConstant::ModePref, 0) != 0) return fallback;
  const std::size_t bar = choice.find('|');
  if (bar == std::string::npos) return fallback;
  const std::string level = choice.substr(0, bar), name = choice.substr(bar + 1);
  const int playing = s.getInt(GameConstant::currentLevelpref, 1);
  if (level != playedStuntLevelKey(playing)) return fallback;
  if (name == kTargetGhost) {
    // A player's own level has no shipped proof to race.
    const std::string target = GameConstant::playsUserLevel() ? std::string() : targetRunFile(engine, playing);
    return target.empty() ? fallback : target;
  }
  // The name comes from the settings and is about to be joined to a path, so it must have the form
  // this code writes.
  if (!ownRecordName(name)) return fallback;
  const std::string folder = recordsFolder(engine, level);
  if (folder.empty()) return fallback;
  const fs::path p = fs::path(folder) / name;
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? p.string() : fallback;
}

void chooseGhost(Engine& engine, const std::string& level, const RunRecord& r) {
  // There is one key for all levels, so a new choice replaces the one made for any other level.
  engine.settings().setString(kGhostChoiceKey, level + "|" + recordFileName(r));
}

void chooseTarget(Engine& engine, const std::string& level) {
  engine.settings().setString(kGhostChoiceKey, level + "|" + kTargetGhost);
}

std::string targetRunFile(Engine& engine, int level) {
  // The range keeps the number at two digits, as in level_03, and the name within its buffer.
  if (level < 1 || level > 99) return {};
  char name[40];
  std::snprintf(name, sizeof name, "levels/proofs/level_%02d.slreplay", level);
  const std::string path = engine.assetPath(name);
  std::error_code ec;
  return fs::is_regular_file(path, ec) ? path : std::string();
}

bool watchRecord(Engine& engine, const std::string& level, const RunRecord& r) {
  const std::string file = recordFile(engine, level, r);
  if (file.empty()) {
    notice(engine, "The replay of this run is not kept.");
    return false;
  }
  // The theatre reads its replay relative to the data folder (the replays folder's parent).
  const ReplaySystem* replay = engine.findSystem<ReplaySystem>();
  // replay cannot be null here: recordFile gives a path only when the replay system exists.
  const fs::path dataDir = fs::path(replay->folder()).parent_path();
  engine.settings().setString(kTheatreReplayKey, fs::relative(file, dataDir).generic_string());
  if (!engine.loadScene(kTheatreScene)) {
    notice(engine, "The replay theatre is not in this build.");
    return false;
  }
  return true;
}

void resetKeptReplay() { keptForLast() = false; }

}  // namespace sl::game::trials
