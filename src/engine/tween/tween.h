#pragma once
// Tweens of local transforms. Each starts at once from the current value. By default a tween
// advances in the fixed physics step (before the physics engine steps, by the scaled step), so a
// tweened collider is where the same game time puts it at any frame rate. A UI tween that must
// move while the game's time is frozen asks for the frame clock (real time) with onFrame().
// Default easing: ease-out quadratic (fast start, gentle arrival). A new tween of the same
// property of the same object replaces the running one. A tween whose object is destroyed
// ends quietly (no completion call).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/subsystem.h"

namespace sl {

class Engine;
class Object;

enum class Ease { Linear, OutQuad, InOutQuad, InQuad };
enum class Axis { X, Y, Z };

class TweenSystem;

// A handle to a started tween; stays valid (and inert) after the tween ended.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(TweenSystem* s, std::uint64_t id) : sys_(s), id_(id) {}
  // Called once when the tween reaches its end value.
  TweenHandle& onComplete(std::function<void()> fn);
  TweenHandle& ease(Ease e);
  // Advances with the frame by its real duration instead of in the physics step.
  TweenHandle& onFrame();
  void cancel();
  bool active() const;
  std::uint64_t id() const { return id_; }

 private:
  TweenSystem* sys_ = nullptr;
  std::uint64_t id_ = 0;
};

class TweenSystem : public Subsystem {
 public:
  explicit TweenSystem(Engine& engine);
  ~TweenSystem() override;

  // Moves one local coordinate to a value; the other two are left alone.
  TweenHandle moveLocal(Object& o, Axis axis, float to, float seconds);
  TweenHandle moveLocalX(Object& o, float to, float seconds) { return moveLocal(o, Axis::X, to, seconds); }
  TweenHandle moveLocalY(Object& o, float to, float seconds) { return moveLocal(o, Axis::Y, to, seconds); }
  TweenHandle moveLocalZ(Object& o, float to, float seconds) { return moveLocal(o, Axis::Z, to, seconds); }
  // Rotates the local rotation to Euler angles (degrees, x, y, z) along the shortest arc.
  TweenHandle rotateLocal(Object& o, const Vec3& eulerDegrees, float seconds);
  // Scales the local y scale.
  TweenHandle scaleLocalY(Object& o, float to, float seconds);

  // Running tweens (finished ones are dropped at the step that ends them).
  std::size_t activeCount() const;
  bool isTweening(const Object& o) const;
  void cancelAll(const Object& o);

  static Ease defaultEase() { return Ease::OutQuad; }
  static float applyEase(Ease e, float t);

  void beforePhysicsStep(float dt) override;
  void frameStep() override;
  void sceneUnloaded() override;

 private:
  friend class TweenHandle;
  enum class Kind { Move, Rotate, ScaleY };
  struct Tween {
    std::uint64_t id;
    Ref<Object> target;
    Kind kind;
    Axis axis = Axis::X;
    float from = 0, to = 0;
    Quat qFrom, qTo;
    float duration = 0;
    double elapsed = 0;
    Ease ease = Ease::OutQuad;
    std::function<void()> done;
    bool cancelled = false;
    bool frameClock = false;
  };
  Tween* findTween(std::uint64_t id);
  TweenHandle start(Tween t);
  void apply(Tween& t, Object& o, float k);
  // Advances the tweens on one clock by dt seconds.
  void advance(bool frameClock, double dt);
  Engine& engine_;
  std::vector<Tween> tweens_;
  std::uint64_t nextId_ = 1;
};

}  // namespace sl
