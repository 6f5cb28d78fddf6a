#pragma once
// Rides the real bike templates on the real practice ground, headless, with real physics.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "game/riding/body_trigger.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game::testing {

// Resets what one ride leaves in the process-wide statics, as a fresh start of the game would.
inline void resetRidingStatics() {
  Motorcycle_Controller::resetForNewProcess();
  GameplayManger::inst.reset();
  touchSeen = false;
}

// Signed pitch in degrees (-180, 180]: positive with the front up.
inline float signedPitch(float z) { return z > 180.0f ? z - 360.0f : z; }

class PracticeRide {
 public:
  // Bike 0 where the scene puts it, or the given bike at startX on the flat (the flat runs
  // from -440 to 60).
  explicit PracticeRide(int bikeIndex = 0, std::optional<float> startX = std::nullopt) {
    resetRidingStatics();
    loadProject(engine);
    engine.loadSceneNow("Practice");
    if (bikeIndex != 0 || startX) spawn(bikeIndex, startX.value_or(0.0f));
    engine.runFrames(1);
  }
  ~PracticeRide() { resetRidingStatics(); }

  // Replaces the scene's bike by another template at x on the flat ground.
  void spawn(int bikeIndex, float x, float y = 0.02f) {
    if (Object* old = engine.find("Bike")) old->destroy();
    engine.flushDestroyed();
    engine.instantiate("templates/bike_" + std::to_string(bikeIndex) + ".json", {x, y, 0}, Quat{});
  }

  Motorcycle_Controller& bike() {
    Motorcycle_Controller* b = Motorcycle_Controller::inst.get();
    if (!b) throw std::runtime_error("no bike");
    return *b;
  }
  RigidBody& body() { return *bike().body; }
  Vec3 bodyPos() { return body().position(); }
  float pitch() { return signedPitch(body().eulerAngles().z); }

  void key(Key k, bool down) { engine.input().raw().keys[static_cast<std::size_t>(k)] = down; }
  void tap(bool down) { engine.input().raw().mouse[0] = down; }
  void frames(int n) { engine.runFrames(n); }
  void seconds(double s) { engine.runFor(s); }
  // Runs frames until pred holds or the time is up; true when it held.
  template <class Pred>
  bool until(Pred pred, double maxSeconds) {
    const double end = engine.time().time + maxSeconds;
    while (engine.time().time < end) {
      engine.runFrame(0.02);
      if (pred()) return true;
    }
    return false;
  }

  Engine engine;
};

}  // namespace sl::game::testing
