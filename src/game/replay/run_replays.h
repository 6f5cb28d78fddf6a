#pragma once
// A run is one attempt at a level: from the scene's first physics step to the finish or until
// the scene goes. Each is recorded; the last attempt and the best finished run of each level
// are kept in the data folder's replays/<level>/, older ones pruned.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/subsystem.h"
#include "engine/replay/replay_file.h"

namespace sl {
class Engine;
}

namespace sl::game {

inline constexpr const char* kGameVersion = "0.9.0";

// The bike's state as a checksum covers it: every rigid body of the current bike (position,
// rotation, velocity, spin), bit for bit; 0 without a bike.
std::uint64_t bikeStateHash();

// True when a is a better run than b: finished beats unfinished, then the higher score, then
// the shorter time.
bool betterRun(const ReplayHeader& a, const ReplayHeader& b);

// Deletes the replays in folder except the newest and the best finished one. Files that do
// not read as replays are left alone (and named in the log). Returns the files kept.
std::vector<std::string> pruneRuns(const std::string& folder);

class RunReplays : public Subsystem {
 public:
  explicit RunReplays(Engine& engine);
  ~RunReplays() override;

  void beginFrame() override;
  void physicsStep(float dt) override;
  void sceneUnloaded() override;

  // The file the last finished attempt went to (empty when none was saved).
  const std::string& lastSaved() const { return lastSaved_; }
  // The folder of a level's replays, or empty when the engine has no replay folder.
  std::string levelFolder(const std::string& level) const;
  // The best finished run of a level, if one is kept.
  std::string bestRunFile(const std::string& level) const;

 private:
  void endRun(bool finished);

  Engine& engine_;
  bool armed_ = true;
  std::string lastSaved_;
};

}  // namespace sl::game
