#include "game/trials/ride_clock.h"

#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"
#include "game/race/race_manager.h"
#include "game/riding/body_trigger.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/ride_time.h"

namespace sl::game::trials {

// Runs before each step, after the replay system has set (or read) the step's hold on the
// bike, so it sees what the recording's game bits say.
void RideClock::beforePhysicsStep(float dt) {
  stepSeconds_ = dt;
  if (state_ == State::Stopped) return;
  if (Gameplay_Script_Handler* race = Gameplay_Script_Handler::gsh.get()) {
    if (race->playerCrossedLine || race->resultDecided()) {
      if (state_ == State::Running) state_ = State::Stopped;
      return;
    }
    if (race->raceStarted()) {
      state_ = State::Running;
      ++steps_;
    }
    return;
  }
  GameplayManger* m = GameplayManger::inst.get();
  if (!m) return;
  if (BodyTrigger::finish) {
    if (state_ == State::Running) state_ = State::Stopped;
    return;
  }
  RigidBody* b = m->rb.get();
  const bool held = b && b->isKinematic;
  if (held) {
    if (state_ == State::Waiting) state_ = State::Held;
    return;
  }
  if (state_ == State::Held) state_ = State::Running;
  if (state_ == State::Running) ++steps_;
}

void RideClock::sceneUnloaded() { reset(); }

void RideClock::reset() {
  state_ = State::Waiting;
  steps_ = 0;
}

std::int64_t RideClock::centis() const { return stepsToCentis(steps_, stepSeconds_); }

}  // namespace sl::game::trials
