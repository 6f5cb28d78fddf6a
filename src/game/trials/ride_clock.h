#pragma once
// The ride clock: counts the physics steps of a ride from the moment the start countdown lets
// the bike go (a race: the moment the racers go) to the finish. A crash and a checkpoint
// respawn do not stop it; only the finish, or the scene going, does. It follows the same rule
// as rideSteps() on a recording, so a run's time is its replay's.
#include <cstdint>

#include "engine/core/subsystem.h"

namespace sl {
class Engine;
}

namespace sl::game::trials {

class RideClock : public Subsystem {
 public:
  explicit RideClock(Engine& engine) : engine_(engine) {}

  void beforePhysicsStep(float dt) override;
  void sceneUnloaded() override;

  // Restarts the count for a new ride in the same scene (an instant restart).
  void reset();

  std::int64_t steps() const { return steps_; }
  std::int64_t centis() const;
  bool running() const { return state_ == State::Running; }
  bool stopped() const { return state_ == State::Stopped; }

 private:
  enum class State { Waiting, Held, Running, Stopped };
  Engine& engine_;
  State state_ = State::Waiting;
  std::int64_t steps_ = 0;
  float stepSeconds_ = 0.02f;
};

}  // namespace sl::game::trials
