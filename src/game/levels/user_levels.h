#pragma once
// The player's own levels in the data folder: <data-dir>/levels/NAME.json, each proven by the
// input script (NAME.proof.txt) or the editor's test-ride replay (NAME.proof.slreplay) beside
// it that finishes it, and the editor's drafts apart in
// levels/drafts/. A level is saved as proven only after its proof, ridden headless on the real
// game from the start of that very level, reaches the finish; the proof's ride time sets the
// medal times. One file (.stuntlevel, docs/level-format.md) carries a level and its proof to
// another player; importing one reads it through the level reader's limits and rides the proof
// again, so nothing a sharer claims is taken on trust.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/levels/level_data.h"
#include "game/levels/level_file.h"
#include "game/levels/level_rules.h"

namespace sl {
class Settings;
}

namespace sl::game::editor {
struct Draft;
}

namespace sl::game::levels {

// The limits of a shared file, as docs/level-format.md writes them down.
inline constexpr std::size_t kMaxSharedBytes = 6u << 20;  // 6 MiB: a level, its proof, the wrapping
inline constexpr std::size_t kMaxProofBytes = 1u << 20;   // 1 MiB of input script
inline constexpr int kSharedFormatVersion = 1;
inline constexpr std::size_t kMaxUserLevelName = 40;
inline constexpr std::size_t kMaxListedLevels = 500;
// A proof rides at most this long (frames at 60 a second): 15 minutes.
inline constexpr std::int64_t kMaxProofFrames = 60LL * 60 * 15;
inline constexpr double kProofFrameTime = 1.0 / 60.0;

// A name a level may have: 1 to 40 letters, digits, '_' or '-', not starting with '-'. It is
// the file's name, so no name reaches outside the folder.
bool validUserLevelName(const std::string& name);
// Why a name is refused ("" when it is fine).
std::string userLevelNameProblem(const std::string& name);

struct UserLevelInfo {
  std::string name;
  std::string file;  // the level file
  int world = 0;
  bool proven = false;  // its proof is beside it
  std::optional<LevelMedals> medals;
  std::int64_t bestCentis = 0;  // 0: never finished
  int bestMedal = 0;            // 0 none .. 4 platinum
};

// What a proof ride did on a level.
struct ProofRide {
  bool finished = false;
  std::int64_t centis = 0;  // the ride time (countdown not counted) when finished
  std::int64_t frames = 0;
  std::string problem;  // why it is not a proof, for the player
};

// Rides `proofScript` (an input script, or a replay: see rideReplayProof) headless on the real game over the level file
// at `levelFile` (an absolute path), from the start, until the level-complete dialog opens or the script has stopped
// acting for 30 s. Assets: the game's content folder (empty: the source tree's).
ProofRide rideProof(const std::string& levelFile, const std::string& name, const std::string& proofScript,
                    const std::string& assetsDir);

// A proof given as a replay file (the editor's finished test ride) rather than an input script.
bool isReplayProof(const std::string& proof);
// Plays the replay (bytes of a replay file) back headless in the editor's test-ride scene over
// the level file: a proof when it finishes and every checksum of the bike's state matches, so
// the ride is exactly the one recorded. rideProof comes here for a replay.
ProofRide rideReplayProof(const std::string& levelFile, const std::string& replayBytes, const std::string& assetsDir);

// A level and its proof as one shared file holds them.
struct SharedLevel {
  std::string name;
  LevelData level;
  std::string proof;
};

// The text of a shared file; parseShared reads it back (without riding the proof).
std::string writeShared(const SharedLevel& shared, const RuleBook& rules);
// Refuses a damaged, hostile or foreign file with LevelFileError naming `fileName` and the
// fault; the level goes through the level reader and its limits, the proof through the
// input-script reader.
SharedLevel parseShared(const std::string& text, const std::string& fileName, const RuleBook& rules,
                        const std::string& assetsDir);

class UserLevels {
 public:
  // dataDir: the game's data folder; assetsDir: its content (empty: the source tree's).
  UserLevels(std::string dataDir, std::string assetsDir, RuleBook rules);

  std::string folder() const;        // <data-dir>/levels
  std::string draftsFolder() const;  // <data-dir>/levels/drafts
  std::string importFolder() const;  // <data-dir>/import
  std::string exportFolder() const;  // <data-dir>/export
  std::string levelFile(const std::string& name) const;
  std::string proofFile(const std::string& name) const;        // NAME.proof.txt: an input script
  std::string replayProofFile(const std::string& name) const;  // NAME.proof.slreplay: a test ride

  // The levels in levels/, by name; with a store, each one's best time and medal. A file that
  // does not read is left out and its reason added to `problems`.
  std::vector<UserLevelInfo> list(const Settings* records = nullptr,
                                  std::vector<std::string>* problems = nullptr) const;
  // The drafts in levels/drafts/ (never proven, never played from MY LEVELS).
  std::vector<UserLevelInfo> drafts(std::vector<std::string>* problems = nullptr) const;

  struct Saved {
    bool ok = false;
    std::string name;     // the name it was saved under
    std::string message;  // for the player: where it went, or why it was refused
    LevelData level;      // as saved, medal times included
  };
  // Rides the proof on the level and, when it finishes, writes levels/NAME.json (medal times
  // from the proof's time) and the proof (a script or a replay, each in its own file).
  // Refused: a bad name, a level the reader would refuse, a proof that does not read or does
  // not finish.
  Saved saveProven(const std::string& name, const LevelData& level, const std::string& proofScript) const;
  // The editor's draft into levels/drafts/NAME.json, unproven.
  Saved saveDraft(const std::string& name, const editor::Draft& draft) const;

  // Writes export/NAME.stuntlevel; the path, or a message naming what is missing.
  Saved exportLevel(const std::string& name, std::string* path = nullptr) const;
  // A shared file from anywhere: read within the limits, the proof ridden again, saved as
  // proven under its name (NAME-2, NAME-3, ... when the name is taken by another level).
  Saved importFile(const std::string& path) const;
  // Every *.stuntlevel in import/: each imported one is removed from there; a refused one
  // stays, its message in the result.
  std::vector<Saved> importAll() const;

  const RuleBook& rules() const { return rules_; }

 private:
  std::optional<UserLevelInfo> info(const std::string& name, const std::string& file) const;
  Saved saveVerified(const std::string& name, LevelData level, const std::string& proofScript) const;
  std::string dataDir_, assetsDir_;
  RuleBook rules_;
};

}  // namespace sl::game::levels
