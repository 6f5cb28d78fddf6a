/*
 * Starts tweens on an object's local transform and moves them forward on one of two clocks. A
 * start call records the current value and passes the tween to start(), which returns a handle
 * holding just an id, so later calls look the tween up and do nothing once it is gone. Cancelling,
 * replacing and finishing all set one flag; advance() erases flagged entries after its pass and
 * then runs the completion callbacks.
 */
#include "engine/tween/tween.h"

#include <tweeny/tweeny.h>
#include <algorithm>
#include <cstdint>  // tweeny's headers use uint32_t without including it

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace sl {

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  if (sys_)
    if (auto* t = sys_->findTween(id_)) t->done = std::move(fn);
  return *this;
}

// Progress is worked out from the elapsed time at each advance, so changing the curve midway makes
// the value jump to the new curve.
TweenHandle& TweenHandle::ease(Ease e) {
  if (sys_)
    if (auto* t = sys_->findTween(id_)) t->ease = e;
  return *this;
}

TweenHandle& TweenHandle::onFrame() {
  if (sys_)
    if (auto* t = sys_->findTween(id_)) t->frameClock = true;
  return *this;
}

// Marks without erasing; the next advance() on either clock removes the entry, and its completion
// callback is not run.
void TweenHandle::cancel() {
  if (sys_)
    if (auto* t = sys_->findTween(id_)) t->cancelled = true;
}

bool TweenHandle::active() const {
  if (!sys_) return false;
  auto* t = sys_->findTween(id_);
  return t && !t->cancelled && t->target;
}

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {}
TweenSystem::~TweenSystem() = default;

// OutQuad at t = 0.2 gives 1 - 0.8 * 0.8 = 0.36, so a move from 0 to 10 stands at 3.6 after a
// fifth of its time.
float TweenSystem::applyEase(Ease e, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The curves are tweeny's; start 0 and end 1 give the eased fraction.
  switch (e) {
    case Ease::Linear: return tweeny::easing::linear.run(t, 0.0f, 1.0f);
    case Ease::OutQuad: return tweeny::easing::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InQuad: return tweeny::easing::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad: return tweeny::easing::quadraticInOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

// The pointer holds until tweens_ next grows or is erased from, so callers use it at once. Ids
// start at 1, so id 0 finds nothing.
TweenSystem::Tween* TweenSystem::findTween(std::uint64_t id) {
  for (auto& t : tweens_)
    if (t.id == id) return &t;
  return nullptr;
}

// Older tweens are flagged before the new one is stored, or it would cancel itself. Moves on
// different axes count as different properties and run side by side.
TweenHandle TweenSystem::start(Tween t) {
  t.id = nextId_++;
  t.ease = defaultEase();
  // One tween per property of an object: the newest wins.
  for (auto& o : tweens_)
    if (o.target == t.target && o.kind == t.kind && (t.kind != Kind::Move || o.axis == t.axis)) o.cancelled = true;
  Object* obj = t.target.get();
  // Without a positive duration the end value is set here and nothing is stored; the handle gets
  // id 0.
  if (t.duration <= 0) {
    if (obj) apply(t, *obj, 1.0f);
    if (t.done) t.done();
    return TweenHandle(this, 0);
  }
  tweens_.push_back(std::move(t));
  return TweenHandle(this, tweens_.back().id);
}

TweenHandle TweenSystem::moveLocal(Object& o, Axis axis, float to, float seconds) {
  Tween t{};
  t.target = o.ref();
  t.kind = Kind::Move;
  t.axis = axis;
  const Vec3& p = o.transform().localPosition();
  t.from = axis == Axis::X ? p.x : axis == Axis::Y ? p.y : p.z;
  t.to = to;
  t.duration = seconds;
  return start(std::move(t));
}

TweenHandle TweenSystem::rotateLocal(Object& o, const Vec3& eulerDegrees, float seconds) {
  Tween t{};
  t.target = o.ref();
  t.kind = Kind::Rotate;
  t.qFrom = o.transform().localRotation().normalized();
  t.qTo = Quat::euler(eulerDegrees).normalized();
  t.duration = seconds;
  return start(std::move(t));
}

TweenHandle TweenSystem::scaleLocalY(Object& o, float to, float seconds) {
  Tween t{};
  t.target = o.ref();
  t.kind = Kind::ScaleY;
  t.from = o.transform().localScale().y;
  t.to = to;
  t.duration = seconds;
  return start(std::move(t));
}

// A move reads the position afresh and changes one coordinate, so X and Y moves can share an
// object. At k = 1 the stored end is written directly, because from + (to - from) can round off it
// in floats.
void TweenSystem::apply(Tween& t, Object& o, float k) {
  Transform& tr = o.transform();
  float v = t.from + (t.to - t.from) * k;
  switch (t.kind) {
    case Kind::Move: {
      Vec3 p = tr.localPosition();
      (t.axis == Axis::X ? p.x : t.axis == Axis::Y ? p.y : p.z) = k >= 1.0f ? t.to : v;
      tr.setLocalPosition(p);
      break;
    }
    case Kind::Rotate: tr.setLocalRotation(k >= 1.0f ? t.qTo : slerp(t.qFrom, t.qTo, k)); break;
    case Kind::ScaleY: {
      Vec3 s = tr.localScale();
      s.y = k >= 1.0f ? t.to : v;
      tr.setLocalScale(s);
      break;
    }
  }
}

void TweenSystem::beforePhysicsStep(float dt) { advance(false, dt); }

void TweenSystem::frameStep() { advance(true, engine_.time().realDeltaTime); }

void TweenSystem::advance(bool frameClock, double dt) {
  std::vector<std::function<void()>> finished;
  // Completion calls run after the pass, so tweens started from them are safe.
  for (auto& t : tweens_) {
    if (t.cancelled || t.frameClock != frameClock) continue;
    Object* o = t.target.get();
    if (!o || o->destroyed()) {
      t.cancelled = true;
      continue;
    }
    t.elapsed += dt;
    // A microsecond of slack, as for the physics steps: 25 steps of 0.02 s end a 0.5 s tween.
    float raw = t.elapsed + 1e-6 >= t.duration ? 1.0f : static_cast<float>(t.elapsed / t.duration);
    float k = raw >= 1.0f ? 1.0f : applyEase(t.ease, raw);
    apply(t, *o, k);
    if (raw >= 1.0f) {
      t.cancelled = true;
      // Moved out because the erase below destroys the tween.
      if (t.done) finished.push_back(std::move(t.done));
    }
  }
  std::erase_if(tweens_, [](const Tween& t) { return t.cancelled; });
  for (auto& f : finished) f();
}

// Tweens whose object outlives the scene keep running.
void TweenSystem::sceneUnloaded() {
  std::erase_if(tweens_, [](const Tween& t) { return !t.target; });
}

std::size_t TweenSystem::activeCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.cancelled && t.target; }));
}

bool TweenSystem::isTweening(const Object& o) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const Tween& t) { return !t.cancelled && t.target.get() == &o; });
}

void TweenSystem::cancelAll(const Object& o) {
  for (auto& t : tweens_)
    if (t.target.get() == &o) t.cancelled = true;
}

}  // namespace sl
