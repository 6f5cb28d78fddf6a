#pragma once
// One headless ride of a stunt level, set up exactly as the game plays it: the gameplay scene
// with "Selected Level" = N and the chosen bike, input from a source added before the scene
// loads, fixed frame time. The ride finder, the proof tests and the benchmarks share it, so a
// script found by one replays frame for frame in the others.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace sl {
class InputSource;
}

namespace sl::game {

class Motorcycle_Controller;

struct CourseRideOptions {
  std::string scene = "Level1";
  int level = 1;                  // "Selected Level", 1-based; 0 leaves the setting out (sketch scenes)
  int vehicle = 0;                // garage index
  double frameTime = 1.0 / 60.0;  // the headless binary's default
  std::string assetsDir;          // empty: the source tree's assets/
  // More settings stored before the scene loads ("Mode" = 2 and a race level, ...).
  std::vector<std::pair<std::string, int>> settings;
  // A player's level file (an absolute path) to ride in the first level's slot instead, under
  // this name; empty: the shipped level.
  std::string levelFile, levelName;
};

// Clears what one ride leaves in process-wide statics, as a fresh start of the game would.
void resetCourseStatics();

class CourseRide {
 public:
  CourseRide(const CourseRideOptions& options, std::shared_ptr<InputSource> input);
  ~CourseRide();
  CourseRide(const CourseRide&) = delete;
  CourseRide& operator=(const CourseRide&) = delete;

  void frame();
  std::int64_t frameCount() const { return engine_.time().frameCount; }
  double time() const { return engine_.time().time; }

  // The level-complete dialog is open; in a scene without a stunt manager, the finish flow
  // of the rider's triggers has started.
  bool finished() const;
  // The current bike's rider has crashed (cleared again when a respawned bike starts).
  bool crashed() const;
  // The bike being ridden, or nullptr between a crash and its respawn.
  Motorcycle_Controller* bike() const;
  // Body position of the current bike (the last known one when there is none).
  Vec3 position() const;
  Engine& engine() { return engine_; }

 private:
  Engine engine_;
  double frameTime_ = 1.0 / 60.0;
  mutable Vec3 lastPos_{};
};

}  // namespace sl::game
