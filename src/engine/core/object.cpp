/*
 * Implements the scene tree: world poses are derived by walking up the parents, and changes of
 * activity are passed on to the engine. Each local write stamps the transform with a number from
 * one global counter, which chainVersion uses to tell whether its remembered answer still holds.
 * Reparenting and setActive work alike: they note the activity before the change, compare it
 * afterwards and call the engine only if it differs. Staged objects skip those engine calls.
 * Destroying an object or component only schedules it with the engine.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cassert>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/scene/scene_loader.h"

namespace sl {

// --- Transform ---

std::atomic<std::uint64_t> Transform::counter_{0};

// Takes the larger of its own version and the parent's chain version: own 7 under a parent at 12
// gives 12. The result is reused until the global counter moves. Versions start at 1, so the
// initial chainAt_ of 0 never matches and the first call does the walk.
std::uint64_t Transform::chainVersion() const {
  const std::uint64_t now = latestVersion();
  if (chainAt_ == now) return chainVersion_;
  std::uint64_t v = version_;
  if (parent_) v = std::max(v, parent_->transform_.chainVersion());
  chainVersion_ = v;
  chainAt_ = now;
  return v;
}

void Transform::noteMoved() {
  // owner_ is filled in by the Object constructor; a transform without an owner has no engine to
  // tell.
  if (owner_) owner_->engine_->noteMoved(owner_);
}

Vec3 Transform::position() const {
  return parent_ ? parent_->transform_.transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vec3& world) {
  setLocalPosition(parent_ ? parent_->transform_.inverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
  // Normalizing at each level keeps rounding errors from building up along a deep chain.
  return parent_ ? (parent_->transform_.rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(const Quat& world) {
  // Solves parent * local = world for local; the conjugate of a unit quaternion is its inverse.
  setLocalRotation(parent_ ? (parent_->transform_.rotation().conjugate() * world).normalized() : world);
}

// Multiplies the scales axis by axis and ignores rotation, so it is inexact when a parent with
// uneven scale holds a rotated child.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  if (parent_) {
    Vec3 p = parent_->transform_.lossyScale();
    s = {s.x * p.x, s.y * p.y, s.z * p.z};
  }
  return s;
}

Vec3 Transform::transformPoint(const Vec3& local) const {
  // The order is scale, rotate, move, then the parent's turn: unrotated, with scale 2 and position
  // 5, a local x of 1 becomes 7. inverseTransformPoint undoes the steps in reverse, (7 - 5) / 2 =
  // 1.
  Vec3 p{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
  p = localRotation_.rotate(p) + localPosition_;
  return parent_ ? parent_->transform_.transformPoint(p) : p;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  Vec3 p = parent_ ? parent_->transform_.inverseTransformPoint(world) : world;
  p = localRotation_.conjugate().rotate(p - localPosition_);
  // An axis scaled to zero has no inverse; it yields 0 instead of infinity or NaN.
  auto safe = [](float v, float s) { return std::fabs(s) > 1e-12f ? v / s : 0.0f; };
  return {safe(p.x, localScale_.x), safe(p.y, localScale_.y), safe(p.z, localScale_.z)};
}

void Transform::setParent(Object* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (Object* p = newParent; p; p = p->transform_.parent_)
    if (p == owner_) return;  // would make a cycle
  // Activity and world pose depend on the parent chain, so they must be read before parent_
  // changes.
  bool wasActive = owner_->activeInHierarchy();
  Vec3 wp = position();
  Quat wr = rotation();
  if (parent_) std::erase(parent_->transform_.children_, owner_);
  parent_ = newParent;
  if (parent_) {
    parent_->transform_.children_.push_back(owner_);
    owner_->keep_ = false;  // only roots outlive loads
  }
  touch();  // a new chain above: every world value below is different
  // The setters convert through the new parent. Local scale is left alone, so the world size can
  // still change; without keepWorld the local values stay and the object may jump.
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
  }
  if (!owner_->staged_) {
    bool nowActive = owner_->activeInHierarchy();
    if (wasActive && !nowActive) owner_->engine_->deactivateTree(owner_);
    if (!wasActive && nowActive) owner_->engine_->activateTree(owner_);
  }
}

// Takes one name per round: "a/b" looks for a child "a", then for "b" below it. The first match is
// final, so a second "a" is not tried if the first lacks "b". An empty path returns the owner
// itself.
Object* Transform::find(std::string_view path) const {
  const Object* cur = owner_;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Object* next = nullptr;
    for (Object* c : cur->transform_.children_)
      if (c->name == head && !c->destroyPending_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

// --- Object ---

Object::Object(Engine* engine) : engine_(engine), token_(std::make_shared<const int>(0)) { transform_.owner_ = this; }

void ObjectLabel::set(std::string value) {
  std::string& text = *this;
  if (text == value) return;
  Engine* e = owner_ && owner_->indexed_ ? owner_->engine_ : nullptr;
  // The old entry has to be removed while the old text is still in place, and the new one added
  // only after the change.
  if (e) e->unindex(*owner_, isTag_);
  text = std::move(value);
  if (e) e->index(*owner_, isTag_);
}

Object::~Object() {
  // This body runs before the members are destroyed, so the transform, name and tag can still be
  // read while the engine drops its entries.
  if (transform_.movedSlot_) engine_->forgetMoved(this);
  if (indexed_) {
    engine_->unindex(*this, false);
    engine_->unindex(*this, true);
  }
}

void Object::setLayer(int layer) {
  assert(layer >= 0 && layer < 32);
  // Still holds the range in builds where assert is compiled out: 40 becomes 31.
  layer_ = std::clamp(layer, 0, 31);
}

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->transform_.parent_)
    if (!o->active_) return false;
  return true;
}

void Object::setActive(bool on) {
  if (on == active_) return;
  // Built while the object is still inactive, so that activateTree below meets the finished tree.
  if (on && placeholder()) SceneLoader(*engine_).realize(*this);
  bool was = activeInHierarchy();
  active_ = on;
  if (staged_) return;
  bool now = activeInHierarchy();
  if (!was && now) engine_->activateTree(this);
  if (was && !now) engine_->deactivateTree(this);
}

bool Object::placeholder() const { return lazy_ && !lazy_->built; }

const std::string& Object::lazyTemplate() const {
  // Gives the returned reference a string that outlives the call.
  static const std::string none;
  return lazy_ ? lazy_->file : none;
}

void Object::keepAcrossLoads() {
  if (transform_.parent_) {
    log::error("only root objects can outlive scene loads: " + path());
    return;
  }
  keep_ = true;
}

void Object::destroy() { engine_->scheduleDestroy(this); }

std::string Object::path() const {
  std::string p = name;
  for (const Object* o = transform_.parent_; o; o = o->transform_.parent_) p = o->name + "/" + p;
  return p;
}

Component* Object::addComponent(std::unique_ptr<Component> c, std::string typeName) {
  Component* raw = c.get();
  attach(std::move(c), std::move(typeName));
  return raw;
}

void Object::attach(std::unique_ptr<Component> c, std::string typeName) {
  Component* raw = c.get();
  // Set before onCreate, since the component reaches its engine and transform through object_.
  raw->object_ = this;
  if (!typeName.empty()) raw->typeName_ = std::move(typeName);
  components_.push_back(std::move(c));
  engine_->registerComponent(raw);
  if (!staged_ && activeInHierarchy()) {
    raw->created_ = true;
    raw->onCreate();
    // onCreate may have disabled or destroyed the component, so both flags are read only now.
    if (raw->enabled_ && !raw->destroyPending_) engine_->enableComponent(raw);
  }
}

// --- Component ---

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyPending_ && object_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // In these cases only the flag is recorded; nothing is enabled or disabled at this point.
  if (object_->staged_ || !object_->activeInHierarchy() || !created_) return;
  if (on)
    object_->engine_->enableComponent(this);
  else
    object_->engine_->disableComponent(this);
}

// release gives up ownership of the coroutine, so from here it is either destroyed or handed to
// the scheduler. enabled_ is not consulted: a disabled component on an active object can still
// start one.
void Component::startRoutine(Routine routine) {
  auto h = routine.release();
  if (!h) return;
  if (destroyPending_ || !object_->activeInHierarchy()) {
    h.destroy();
    return;
  }
  object_->engine_->routines().add(this, h);
}

void Component::destroy() { object_->engine_->scheduleDestroy(this); }

}  // namespace sl
