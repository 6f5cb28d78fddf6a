#pragma once

namespace sl {

class Engine;

// A piece of the engine (physics, rendering, audio, UI, tweens...) or of the game that hooks
// into the frame loop at fixed points. Installed in a declared order (Engine::install), made on
// first use through Engine::system<T>(); every hook runs over them in installation order.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  // Start of a frame, before any physics step: input sampling, window events.
  virtual void beginFrame() {}
  // Before every component's physics step, once per physics step (a replay sets the input here).
  virtual void beforePhysicsStep(float /*dt*/) {}
  // After every component's physics step, once per physics step.
  virtual void physicsStep(float /*dt*/) {}
  // After every component's frame step, before routines resume: tweens, particles, animation.
  virtual void frameStep() {}
  // After every component's late frame step.
  virtual void lateFrame() {}
  // After deferred destruction and scene loads: rendering and presentation.
  virtual void endFrame() {}
  // A scene was unloaded (its objects are already gone).
  virtual void sceneUnloaded() {}
};

}  // namespace sl
