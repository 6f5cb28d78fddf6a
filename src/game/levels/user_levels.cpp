/*
 * Keeps the player's levels, drafts and shared files on disk, and lets a level into the main
 * folder only after a ride has finished it. A level to be saved is written as text, parsed back,
 * ridden from a temporary file, given medal times from that ride and then stored with its proof;
 * an import joins the same path once its wrapping has been read. A script proof drives the bike
 * through an input object, a replay proof is played back in the test-ride scene, and both report
 * in one result struct. Reading and riding steps throw, and the save, export and import calls turn
 * that into a message for the player.
 */
#include "game/levels/user_levels.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/json_limits.h"
#include "game/editor/draft_file.h"
#include "game/replay/run_replays.h"
#include "game/riding/body_trigger.h"
#include "game/state/game_constant.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/ride_time.h"
#include "game/trials/trial_records.h"
#include "game/trials/trials_flow.h"

namespace sl::game::levels {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Written by writeShared and compared by parseShared, so a change here makes shared files already
// handed out unreadable.
constexpr const char* kFormat = "stuntline level";
constexpr const char* kProofSuffix = ".proof.txt";
constexpr const char* kReplayProofSuffix = ".proof.slreplay";
// The scene the editor's test rides play in: a replay proof is played back there, as it rode.
constexpr const char* kTestRideScene = "EditorRide";
constexpr const char* kSharedSuffix = ".stuntlevel";
constexpr const char* kRootName = "Level_User";
// The script may stop acting (keys held) and the bike ride on: this long past its last event.
constexpr std::int64_t kRunOnFrames = 1800;  // 30 s
// A shared file wraps the level in one object: one level of nesting more than a level file.
constexpr int kMaxSharedNesting = kMaxLevelNesting + 1;

// The length test has to come first: for a string shorter than the tail the subtraction would wrap
// round to a huge position.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads a whole file after checking its size against the limit, so an oversized file is refused
// before any memory is taken for it. Every failure throws LevelFileError with the path in front.
std::string readSmallFile(const std::string& path, std::size_t limit, const std::string& what) {
  std::error_code ec;
  // With an error code this returns false instead of throwing, so a missing file and a folder end
  // in the same message.
  if (!fs::is_regular_file(path, ec)) throw LevelFileError(path + ": not a regular file, or not there");
  const auto size = fs::file_size(path, ec);
  if (ec) throw LevelFileError(path + ": cannot read its size (" + ec.message() + ")");
  if (size > limit)
    throw LevelFileError(path + ": larger than the " + std::to_string(limit >> 20) + " MiB a " + what + " may be");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw LevelFileError(path + ": cannot open it");
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
  // Tries one byte past the expected size: it catches a file that grew after it was measured, as
  // the short count from fread catches one that shrank.
  const bool more = std::fgetc(f) != EOF;
  std::fclose(f);
  if (got != text.size() || more) throw LevelFileError(path + ": changed while it was read");
  return text;
}

// The times are passed by position, bronze to platinum, so this order has to match the fields of
// LevelMedals.
LevelMedals medalsFromProof(std::int64_t centis) {
  const trials::MedalTimes t = trials::medalTimesForProof(centis);
  return LevelMedals{t.bronze, t.silver, t.gold, t.platinum};
}

// Leaves `ok` at its default of false and the level empty; only the name and the reason are filled
// in.
UserLevels::Saved refused(const std::string& name, const std::string& why) {
  UserLevels::Saved s;
  s.name = name;
  s.message = why;
  return s;
}

}  // namespace

// Returns the first problem found. Length is checked before the later messages quote the whole
// name, so no message carries more than 40 characters of it. Dots and slashes fail the character
// test, which rules out "..", hidden files and subfolders.
std::string userLevelNameProblem(const std::string& name) {
  if (name.empty()) return "a level needs a name";
  if (name.size() > kMaxUserLevelName)
    return "the name \"" + name.substr(0, kMaxUserLevelName) + "...\" is longer than " +
           std::to_string(kMaxUserLevelName) + " characters";
  if (name[0] == '-') return "the name \"" + name + "\" starts with '-'";
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
      return "the name \"" + name + "\" has a character other than letters, digits, '_' and '-'";
  return {};
}

bool validUserLevelName(const std::string& name) { return userLevelNameProblem(name).empty(); }

// Parses the script, works out a frame budget, then steps the game at a fixed frame time until the
// ride finishes or the budget is spent. A proof that does not parse or a ride that throws comes
// back as `problem`, so callers test `finished` rather than catch.
ProofRide rideProof(const std::string& levelFile, const std::string& name, const std::string& proofScript,
                    const std::string& assetsDir) {
  ProofRide r;
  // Stands before the branch to replays so that both kinds of proof meet the same size limit.
  if (proofScript.size() > kMaxProofBytes) {
    r.problem = "the proof is larger than " + std::to_string(kMaxProofBytes >> 20) + " MiB";
    return r;
  }
  if (isReplayProof(proofScript)) return rideReplayProof(levelFile, proofScript, assetsDir);
  std::shared_ptr<ScriptedInput> input;
  try {
    input = std::make_shared<ScriptedInput>(ScriptedInput::parse(proofScript, name + kProofSuffix));
  } catch (const std::exception& e) {
    r.problem = std::string("the proof does not read: ") + e.what();
    return r;
  }
  // The limit is 54000 frames; divided by 3600 frames a minute it gives the 15 in the message.
  if (input->lastFrame() > kMaxProofFrames) {
    r.problem = "the proof rides longer than " + std::to_string(kMaxProofFrames / 3600) + " minutes";
    return r;
  }
  // A script whose last event is at frame 600 is ridden to frame 2400 at most, 40 s in all. The
  // max keeps a negative last frame from shortening the run-on.
  const std::int64_t stop = std::max<std::int64_t>(input->lastFrame(), 0) + kRunOnFrames;
  CourseRideOptions o;
  o.levelFile = levelFile;
  o.levelName = name;
  o.assetsDir = assetsDir;
  o.frameTime = kProofFrameTime;
  try {
    CourseRide ride(o, input);
    // The gameplay scene plays a shipped level instead of a file it cannot use: no proof then.
    if (!GameConstant::playsUserLevel()) {
      r.problem = "the level cannot be played (the log says why)";
      return r;
    }
    while (ride.frameCount() < stop && !ride.finished()) ride.frame();
    r.frames = ride.frameCount();
    // The finish record is tested as well as the dialog, because the ride time is read from it.
    if (ride.finished() && trials::lastFinish()) {
      r.finished = true;
      r.centis = trials::lastFinish()->centis;
    } else {
      char at[64];
      std::snprintf(at, sizeof at, "%.1f", ride.position().x);
      r.problem = std::string("the proof does not finish the level (the bike ") +
                  (ride.crashed() ? "crashed" : "stopped") + " at x=" + at + ")";
    }
  } catch (const std::exception& e) {
    r.problem = std::string("the level cannot be ridden: ") + e.what();
  }
  return r;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test
// that does not scan the rest of the proof.
bool isReplayProof(const std::string& proof) { return proof.rfind("SLRP", 0) == 0; }

// Rejects by the header first, since that costs no ride, then plays the recording back against the
// level file. It counts as a proof when playback never diverges, the finish is reached during the
// recorded steps and the ride then ends.
ProofRide rideReplayProof(const std::string& levelFile, const std::string& replayBytes, const std::string& assetsDir) {
  ProofRide r;
  Replay replay;
  try {
    replay = Replay::decode(replayBytes, "the proof");
  } catch (const std::exception& e) {
    r.problem = std::string("the proof does not read: ") + e.what();
    return r;
  }
  if (replay.header.level != kTestRideScene) {
    // The level name comes from the replay itself, so no more than 40 characters of it are quoted.
    r.problem = "the proof replay is of \"" + replay.header.level.substr(0, 40) + "\", not of an editor's test ride";
    return r;
  }
  if (!replay.header.finished) {
    r.problem = "the proof replay did not finish the level";
    return r;
  }
  // A replay counts fixed steps, not frames, so the lengths are compared in seconds. At a step of
  // 0.02 s, 50000 steps last 1000 s and are refused against the limit of 900 s.
  const double fixed = replay.header.fixedDeltaTime;
  if (static_cast<double>(replay.steps.size()) * fixed > static_cast<double>(kMaxProofFrames) * kProofFrameTime) {
    r.problem = "the proof rides longer than " + std::to_string(kMaxProofFrames / 3600) + " minutes";
    return r;
  }
  CourseRideOptions o;
  o.scene = kTestRideScene;
  o.level = 0;
  // The setting is text and is used only when all of it is a number from 0 to 63. With "12x"
  // parsing stops before the end, so the option keeps its default.
  if (auto it = replay.header.settings.find("vehicle"); it != replay.header.settings.end()) {
    int v = 0;
    const auto [end, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
    if (ec == std::errc() && end == it->second.data() + it->second.size() && v >= 0 && v < 64) o.vehicle = v;
  }
  o.assetsDir = assetsDir;
  o.frameTime = kProofFrameTime;
  // The test ride's scene plays the file it is given, as the editor gave it the level.
  GameplayManger::rideFile = levelFile;
  try {
    // No scripted input is passed: the replay player started below drives the ride.
    CourseRide ride(o, nullptr);
    auto& player = ride.engine().system<ReplaySystem>();
    hookRideReplays(player);
    player.startPlayback(replay);
    // Frames needed for the recorded time, plus 120 (2 s) to spare: 3000 steps of 0.02 s make
    // about 3600 frames, so about 3720. The cap ends the loop even if the player never reports
    // that it has stopped.
    const auto most =
        static_cast<std::int64_t>(static_cast<double>(replay.steps.size()) * fixed / kProofFrameTime) + 120;
    while (player.playing() && ride.frameCount() < most) ride.frame();
    // The finish must be reached within the recorded steps: a bike rolling on past them would
    // cross a finish the ride never reached. The complete dialog opens a moment after.
    const bool reached = BodyTrigger::finish;
    // Gives the dialog up to 180 frames (3 s) to open, and none at all when the finish was not
    // reached.
    for (int i = 0; i < 180 && reached && !ride.finished(); ++i) ride.frame();
    r.frames = ride.frameCount();
    // Tested before the finish, so a ride that parted from the recording is refused even if it
    // still crossed the line.
    if (player.divergedAtSecond()) {
      r.problem = "the proof replay does not ride this level the same way (it parts from it at second " +
                  std::to_string(*player.divergedAtSecond()) + ")";
    } else if (reached && ride.finished()) {
      // A ride of a file keeps no record, so its time is the run's own: the steps after the
      // countdown, the same number live and in this playback.
      r.finished = true;
      r.centis = trials::stepsToCentis(trials::rideSteps(replay), replay.header.fixedDeltaTime);
    } else {
      char at[64];
      std::snprintf(at, sizeof at, "%.1f", ride.position().x);
      r.problem = std::string("the proof replay does not finish the level (the bike ") +
                  (ride.crashed() ? "crashed" : "stopped") + " at x=" + at + ")";
    }
  } catch (const std::exception& e) {
    r.problem = std::string("the level cannot be ridden: ") + e.what();
  }
  // The path is static and outlives the ride, so it is cleared after a finished, a failed and a
  // throwing ride alike. The early returns above all come before it is set.
  GameplayManger::rideFile.clear();
  return r;
}

// --- the shared file ---

std::string writeShared(const SharedLevel& shared, const RuleBook& rules) {
  // The level text is parsed again so that it nests as a JSON object rather than as one long
  // quoted string. The keys must match the list that parseShared accepts.
  json doc = {{"format", kFormat},
              {"version", kSharedFormatVersion},
              {"name", shared.name},
              {"level", json::parse(writeLevel(shared.level, kRootName, rules))},
              {"proof", shared.proof}};
  return doc.dump(1) + "\n";
}

// Checks from the outside in: size, nesting, JSON, format, version, keys, then the name, level and
// proof. Each step relies on the ones before it, so the order matters.
SharedLevel parseShared(const std::string& text, const std::string& fileName, const RuleBook& rules,
                        const std::string& assetsDir) {
  // Always throws despite returning void, which is why the code after each check can take that
  // check as passed.
  auto fail = [&](const std::string& why) -> void { throw LevelFileError(fileName + ": " + why); };
  if (text.size() > kMaxSharedBytes) fail("larger than " + std::to_string(kMaxSharedBytes >> 20) + " MiB");
  // Works on the raw text, so a file nested too deeply is refused before the JSON parser builds a
  // tree from it.
  if (const std::string deep = jsonNestingProblem(text, kMaxSharedNesting); !deep.empty()) fail(deep);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    fail(std::string("not a shared level (not JSON: ") + e.what() + ")");
  }
  // `contains` goes first because indexing a non-const JSON object with a missing key would insert
  // a null entry under it.
  if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat)
    fail("not a shared Stuntline level (no \"format\": \"" + std::string(kFormat) + "\")");
  // Demands an integer, since the comparison below would also accept 1.0 as equal to 1.
  if (!doc.contains("version") || !doc["version"].is_number_integer()) fail("has no format version");
  if (doc["version"] != kSharedFormatVersion)
    fail("format version " + doc["version"].dump() + "; this game reads version " +
         std::to_string(kSharedFormatVersion));
  // Unknown keys are refused rather than skipped, so a key added to writeShared has to be added
  // here too.
  for (const auto& [key, value] : doc.items())
    if (key != "format" && key != "version" && key != "name" && key != "level" && key != "proof")
      fail("holds \"" + key.substr(0, 40) + "\", which a shared level does not");
  SharedLevel out;
  if (!doc.contains("name") || !doc["name"].is_string()) fail("has no level name");
  out.name = doc["name"].get<std::string>();
  if (const std::string bad = userLevelNameProblem(out.name); !bad.empty()) fail(bad);
  if (!doc.contains("level") || !doc["level"].is_object()) fail("holds no level");
  // The level as the reader takes any level file: its limits, its templates, nothing else kept.
  const std::string levelText = doc["level"].dump();
  try {
    out.level = parseLevel(levelText, fileName + " (level)", rules, assetsDir);
  } catch (const LevelFileError& e) {
    throw LevelFileError(e.what());
  }
  if (!doc.contains("proof") || !doc["proof"].is_string()) fail("holds no proof ride");
  out.proof = doc["proof"].get<std::string>();
  // Measures the proof after JSON decoding. Escapes such as \n take two characters in the file but
  // count as one here.
  if (out.proof.size() > kMaxProofBytes)
    fail("its proof is larger than " + std::to_string(kMaxProofBytes >> 20) + " MiB");
  // The parsed script is thrown away: this only shows that it reads. The ride comes later, in
  // saveVerified.
  try {
    (void)ScriptedInput::parse(out.proof, fileName + " (proof)");
  } catch (const std::exception& e) {
    throw LevelFileError(e.what());
  }
  return out;
}

// --- the folder ---

UserLevels::UserLevels(std::string dataDir, std::string assetsDir, RuleBook rules)
    : dataDir_(std::move(dataDir)), assetsDir_(std::move(assetsDir)), rules_(std::move(rules)) {
  // The macro is fixed when the game is built, so this fallback needs the source tree to be still
  // at that place.
  if (assetsDir_.empty()) assetsDir_ = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
}

// These functions only compose paths; the folders are made by the calls that write into them.
std::string UserLevels::folder() const { return (fs::path(dataDir_) / "levels").string(); }
std::string UserLevels::draftsFolder() const { return (fs::path(dataDir_) / "levels" / "drafts").string(); }
std::string UserLevels::importFolder() const { return (fs::path(dataDir_) / "import").string(); }
std::string UserLevels::exportFolder() const { return (fs::path(dataDir_) / "export").string(); }
// Joins the name as it is given, so it must have passed userLevelNameProblem first.
std::string UserLevels::levelFile(const std::string& name) const {
  return (fs::path(folder()) / (name + ".json")).string();
}
std::string UserLevels::proofFile(const std::string& name) const {
  return (fs::path(folder()) / (name + kProofSuffix)).string();
}
std::string UserLevels::replayProofFile(const std::string& name) const {
  return (fs::path(folder()) / (name + kReplayProofSuffix)).string();
}

// Throws when the file does not read and otherwise returns a filled value, which is why the
// callers dereference it untested. Proof and best results are left at their defaults for list to
// fill in.
std::optional<UserLevelInfo> UserLevels::info(const std::string& name, const std::string& file) const {
  const LevelData level = readLevelFile(file, rules_, assetsDir_);
  UserLevelInfo i;
  i.name = name;
  i.file = file;
  i.world = level.world;
  i.medals = level.medals;
  return i;
}

namespace {
// The NAME.json files of a folder, sorted by name, at most the listed limit.
std::vector<std::pair<std::string, std::string>> levelFiles(const std::string& dir,
                                                            std::vector<std::string>* problems) {
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code ec;
  // With an error code a missing folder gives an empty list, and an error midway ends the walk but
  // keeps what was found.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!endsWith(file, ".json") || endsWith(file, ".part")) continue;
    const std::string name = file.substr(0, file.size() - 5);
    if (!validUserLevelName(name)) continue;  // autosave, hidden and foreign files
    std::error_code fe;
    if (!it->is_regular_file(fe)) continue;
    out.emplace_back(name, it->path().string());
  }
  // Sorting comes before the cut because a directory is walked in no set order: with 501 files it
  // is the last name that drops out, the same one each time.
  std::sort(out.begin(), out.end());
  if (out.size() > kMaxListedLevels) {
    if (problems)
      problems->push_back(dir + ": more than " + std::to_string(kMaxListedLevels) + " levels; the first " +
                          std::to_string(kMaxListedLevels) + " are listed");
    out.resize(kMaxListedLevels);
  }
  return out;
}
}  // namespace

// Every file is read inside its own try, so one damaged level costs only its own entry and the
// rest are still listed.
std::vector<UserLevelInfo> UserLevels::list(const Settings* records, std::vector<std::string>* problems) const {
  std::vector<UserLevelInfo> out;
  for (const auto& [name, file] : levelFiles(folder(), problems)) {
    try {
      UserLevelInfo i = *info(name, file);
      std::error_code ec;
      // Only looks for a proof file of either kind; the ride is not repeated for a listing.
      i.proven = fs::is_regular_file(proofFile(name), ec) || fs::is_regular_file(replayProofFile(name), ec);
      if (records) {
        i.bestCentis = trials::bestTime(*records, trials::userLevelKey(name));
        i.bestMedal = static_cast<int>(trials::bestMedal(*records, trials::userLevelKey(name)));
      }
      out.push_back(std::move(i));
    } catch (const std::exception& e) {
      if (problems) problems->push_back(e.what());
    }
  }
  return out;
}

std::vector<UserLevelInfo> UserLevels::drafts(std::vector<std::string>* problems) const {
  std::vector<UserLevelInfo> out;
  for (const auto& [name, file] : levelFiles(draftsFolder(), problems)) {
    // This name passes the check in levelFiles, so it has to be skipped here.
    if (name == "autosave") continue;  // the editor's own, offered back by the editor
    try {
      out.push_back(*info(name, file));
    } catch (const std::exception& e) {
      if (problems) problems->push_back(e.what());
    }
  }
  return out;
}

// Checks the name and leaves the rest to saveVerified, which importFile calls directly because
// parseShared has already checked the name it starts from.
UserLevels::Saved UserLevels::saveProven(const std::string& name, const LevelData& level,
                                         const std::string& proofScript) const {
  if (const std::string bad = userLevelNameProblem(name); !bad.empty()) return refused(name, bad);
  return saveVerified(name, level, proofScript);
}

// Takes the level by value because it changes it: medal times are dropped, the content is replaced
// by what the reader makes of it, and new times come from the ride. Until the ride has finished, a
// level already saved under this name is left untouched.
UserLevels::Saved UserLevels::saveVerified(const std::string& name, LevelData level,
                                           const std::string& proofScript) const {
  // The level as a reader of the saved file would take it: what cannot be read is not saved.
  level.medals.reset();
  std::string text;
  try {
    text = writeLevel(level, kRootName, rules_);
    level = parseLevel(text, name + ".json", rules_, assetsDir_);
  } catch (const std::exception& e) {
    return refused(name, e.what());
  }
  std::error_code ec;
  fs::create_directories(folder(), ec);
  if (ec) return refused(name, folder() + ": cannot make the folder (" + ec.message() + ")");
  // Ridden from a file of its own beside the others: the exact text that is then saved.
  const std::string trial = (fs::path(folder()) / ("." + name + ".proving.json")).string();
  std::string error;
  if (!editor::writeFileAtomically(trial, text, &error)) return refused(name, trial + ": " + error);
  const ProofRide ride = rideProof(trial, name, proofScript, assetsDir_);
  // Removed before the result is looked at, so a refused ride leaves no temporary file behind. A
  // failure to remove it is ignored.
  fs::remove(trial, ec);
  if (!ride.finished) return refused(name, name + ": not saved as proven: " + ride.problem);
  level.medals = medalsFromProof(ride.centis);
  const std::string saved = writeLevel(level, kRootName, rules_);
  // The proof first: a level file never stands in the folder without the ride that proves it.
  // A script proof and a replay proof each have their own file; the other kind, from an
  // earlier shape of the level, goes.
  const bool replay = isReplayProof(proofScript);
  if (!editor::writeFileAtomically(replay ? replayProofFile(name) : proofFile(name), proofScript, &error) ||
      !editor::writeFileAtomically(levelFile(name), saved, &error))
    return refused(name, error);
  // Goes last, once both writes have succeeded. A leftover replay proof would also make
  // exportLevel refuse a level that now has a script.
  fs::remove(replay ? proofFile(name) : replayProofFile(name), ec);
  Saved s;
  s.ok = true;
  s.name = name;
  s.level = level;
  s.message = "saved " + name + " (proof " + trials::formatRideTime(ride.centis) + ") in " + folder();
  return s;
}

// Nothing is ridden here, and the text is not read back as it is for a proven level.
UserLevels::Saved UserLevels::saveDraft(const std::string& name, const editor::Draft& draft) const {
  if (const std::string bad = userLevelNameProblem(name); !bad.empty()) return refused(name, bad);
  std::error_code ec;
  fs::create_directories(draftsFolder(), ec);
  const std::string file = (fs::path(draftsFolder()) / (name + ".json")).string();
  std::string error;
  std::string text;
  try {
    text = editor::writeDraft(draft, rules_);
  } catch (const std::exception& e) {
    return refused(name, e.what());
  }
  if (!editor::writeFileAtomically(file, text, &error)) return refused(name, error);
  Saved s;
  s.ok = true;
  s.name = name;
  s.message = "saved the draft " + name + " in " + draftsFolder();
  return s;
}

// Packs the level and script as they stand on disk, without riding them again. `path` is set only
// on success.
UserLevels::Saved UserLevels::exportLevel(const std::string& name, std::string* path) const {
  if (const std::string bad = userLevelNameProblem(name); !bad.empty()) return refused(name, bad);
  SharedLevel shared;
  shared.name = name;
  try {
    shared.level = readLevelFile(levelFile(name), rules_, assetsDir_);
    // Thrown rather than returned so that the message gets the same "not exported" prefix as a
    // file that fails to read.
    if (fs::exists(replayProofFile(name)))
      throw LevelFileError(name + " is proven by a test-ride replay, which a shared file cannot carry yet");
    shared.proof = readSmallFile(proofFile(name), kMaxProofBytes, "proof");
  } catch (const std::exception& e) {
    return refused(name, std::string("not exported: ") + e.what());
  }
  std::error_code ec;
  fs::create_directories(exportFolder(), ec);
  const std::string file = (fs::path(exportFolder()) / (name + kSharedSuffix)).string();
  std::string error;
  if (!editor::writeFileAtomically(file, writeShared(shared, rules_), &error)) return refused(name, error);
  if (path) *path = file;
  Saved s;
  s.ok = true;
  s.name = name;
  s.level = shared.level;
  s.message = "exported " + name + " to " + file;
  return s;
}

// A file that does not parse is refused with an empty name, since no name could be taken from it.
UserLevels::Saved UserLevels::importFile(const std::string& path) const {
  SharedLevel shared;
  try {
    shared = parseShared(readSmallFile(path, kMaxSharedBytes, "shared level"), path, rules_, assetsDir_);
  } catch (const std::exception& e) {
    return refused("", e.what());
  }
  // A name already taken by another level: the next free NAME-2, NAME-3, ...
  std::string name = shared.name;
  // Tests NAME first, then NAME-2 up to NAME-98; the last pass sets NAME-99, which the check after
  // the loop tests.
  for (int n = 2; n < 100; ++n) {
    std::error_code ec;
    if (!fs::exists(levelFile(name), ec)) break;
    try {
      // Medal times aside: the proof sets them, whatever the file says.
      LevelData there = readLevelFile(levelFile(name), rules_, assetsDir_), coming = shared.level;
      there.medals.reset();
      coming.medals.reset();
      // Level and proof both have to match. It then counts as success without a ride, so importAll
      // clears the duplicate away; the same level with another proof goes on to the next name.
      if (there == coming && readSmallFile(proofFile(name), kMaxProofBytes, "proof") == shared.proof) {
        Saved s;
        s.ok = true;
        s.name = name;
        s.level = shared.level;
        s.message = path + ": " + name + " is already in " + folder();
        return s;
      }
    } catch (const std::exception&) {
    }
    // A file that could not be read also lands here: its name counts as taken and it is not
    // overwritten. The tail is added to the original name, giving NAME-3 and not NAME-2-3, and a
    // 40-character name is cut to 38 to make room for "-2".
    const std::string tail = "-" + std::to_string(n);
    name = shared.name.substr(0, kMaxUserLevelName - tail.size()) + tail;
  }
  if (fs::exists(levelFile(name))) return refused(name, path + ": every name like " + shared.name + " is taken");
  Saved s = saveVerified(name, shared.level, shared.proof);
  if (!s.ok) s.message = path + ": " + s.message;
  return s;
}

// Collects the paths before importing, so the folder is not changed while it is being walked.
std::vector<UserLevels::Saved> UserLevels::importAll() const {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(importFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (endsWith(it->path().filename().string(), kSharedSuffix) && it->is_regular_file(fe))
      files.push_back(it->path().string());
    // Files beyond the first 500 found stay in the folder for a later call.
    if (files.size() >= kMaxListedLevels) break;
  }
  std::sort(files.begin(), files.end());
  std::vector<Saved> out;
  for (const std::string& f : files) {
    out.push_back(importFile(f));
    if (out.back().ok) fs::remove(f, ec);
  }
  return out;
}

}  // namespace sl::game::levels
