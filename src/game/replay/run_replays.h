#pragma once
// A run is one attempt at a level: from the scene's first physics step to the finish or until
// the scene goes. Each is recorded; the last attempt and the best finished run of each level
// are kept in the data folder's replays/<level>/, older ones pruned.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/subsystem.h"
#include "engine/replay/replay_file.h"

namespace sl {
class Engine;
class Object;
class ReplaySystem;
}  // namespace sl

namespace sl::game {

inline constexpr const char* kGameVersion = STUNTLINE_VERSION;  // the project version in CMakeLists.txt

// The bike's state as a checksum covers it: every rigid body of the current bike (position,
// rotation, velocity, spin), bit for bit; 0 without a bike.
std::uint64_t bikeStateHash();

// The bike's bodies, in the order bikeStateHash reads them.
void bikePoses(std::vector<BodyPose>& out);

// Hooks the replay system to the game's bike: its checksum, its poses for the ghost, and the
// game's bits of each step (bit 0: the level's countdown holds the bike; bit 2: a tap of the
// restart key sends the rider back to the last checkpoint), so a playback holds
// and lets go at the recorded step whatever the frame rate.
void hookRideReplays(ReplaySystem& replay);

// The settings that change a ride, as a replay keeps them: the selected level and the bike.
std::map<std::string, std::string> rideSettings(Engine& engine);
// Puts them back before a playback's scene loads (in the engine's settings, a copy in a
// playback, and the bike's static).
void applyRideSettings(Engine& engine, const ReplayHeader& header);
// The folder name of a run: the scene, and the selected level where the scene plays one.
std::string runLevelName(const ReplayHeader& header);

// The settings key that turns the ghost of the level's best run on (1, the default) or off (0).
inline constexpr const char* kGhostKey = "ghost";

// True when a is a better run than b: finished beats unfinished, then the higher score, then
// the shorter time.
bool betterRun(const ReplayHeader& a, const ReplayHeader& b);

// The record of the game's own runs in a level's folder (kOwnRunsFile): one line per run the
// game saved, "<file name> <CRC-32 in hex>", oldest first. A file is the game's own only while
// its bytes still end with that CRC; anything else in the folder (copied in, planted, edited)
// is another's, and its header's claims (finished, score, date) never outrank the game's own.
inline constexpr const char* kOwnRunsFile = "runs.index";

// Saves a run as the game's own: the next number in the folder's order as its name
// (<n>.slreplay), written whole then renamed, then entered in the record. Returns the path.
// Throws ReplayError when it cannot be written.
std::string saveOwnRun(const std::string& folder, const Replay& run);

// The runs a level's folder keeps: the newest of the game's own (by the record's order, never a
// claimed date) and the best finished one (of the game's own; of the others only when the game
// has none finished). Empty where there is none.
struct KeptRuns {
  std::string newest, best;
};
KeptRuns keptRuns(const std::string& folder);

// Deletes the replays in folder except the two keptRuns names. Files that do not read as
// replays are left alone (and named in the log). Returns the files kept.
std::vector<std::string> pruneRuns(const std::string& folder);

// Removes the half-written files (*.part) a killed game or a full disk left anywhere under the
// replays root; returns how many went.
int removePartFiles(const std::string& root);

class RunReplays : public Subsystem {
 public:
  explicit RunReplays(Engine& engine);
  ~RunReplays() override;

  void beginFrame() override;
  void physicsStep(float dt) override;
  void sceneUnloaded() override;
  void lateFrame() override;

  // The level starts again in the same scene: the attempt so far ends (kept as an unfinished
  // run unless it had already finished), the ghost goes, and the next bike starts a new one.
  void newAttempt();

  // The ghost riding along, if one is shown: its root object (named "Ghost").
  Object* ghost() const { return ghostRoot_.get(); }
  // The run the ghost rides, while one is shown.
  const Replay* ghostRun() const { return ghostRoot_ ? &ghostRun_ : nullptr; }

  // The file the last finished attempt went to (empty when none was saved).
  const std::string& lastSaved() const { return lastSaved_; }
  // The folder of a level's replays, or empty when the engine has no replay folder.
  std::string levelFolder(const std::string& level) const;
  // The best finished run of a level, if one is kept.
  std::string bestRunFile(const std::string& level) const;

 private:
  void endRun(bool finished);
  void makeGhost();
  // The bike of the ride the scene holds, awake or about to wake; none outside a ride.
  Object* rideBike() const;

  struct GhostPart {
    Ref<Object> object;
    std::size_t body = 0;
    Vec3 offset;  // in the body's frame
    Quat turn;
  };
  Ref<Object> ghostRoot_;
  std::vector<GhostPart> ghostParts_;
  Replay ghostRun_;

  Engine& engine_;
  bool armed_ = true;
  bool cleaned_ = false;
  bool ghostPending_ = false;  // recording, the ghost waits for the bike to wake
  std::string lastSaved_;
};

}  // namespace sl::game
