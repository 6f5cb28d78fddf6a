// The physics components: their lifecycle registers them with the world; their calls reach
// the Bullet objects the world keeps for them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/scene_loader.h"

namespace sl {

using namespace physics_detail;

namespace {

// "%g" prints up to six significant digits and drops trailing zeros, so 0.5 stays "0.5". NaN and
// infinity come out as words, which the error texts need because those are often the values being
// refused.
std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}
std::string vec(const Vec3& v) { return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]"; }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The loader adds the file and the object to the message.
[[noreturn]] void badField(const std::string& field, const std::string& expected, const std::string& found) {
  throw ContentError("field \"" + field + "\": expected " + expected + ", found " + found);
}

// The finite test is needed beside the sign test because NaN < 0 is false, so the comparison alone
// would let NaN through. Zero passes.
void atLeastZero(const std::string& field, float v, const char* what = "a number of 0 or more") {
  if (!std::isfinite(v) || v < 0) badField(field, what, number(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// RigidBody

PhysicsWorld* RigidBody::world() const { return world_; }

// The gate for calls that touch the Bullet body: it returns the record only when a body exists and
// the public fields have been applied to it. prepare() can build or replace the body, so rec_ is
// tested again after each call. Take the btRigidBody pointer from the result every time and do not
// keep it, since a rebuild destroys the old object. Null means the component has no record, world
// or body.
BodyRec* RigidBody::live() const {
  if (!rec_ || !world_) return nullptr;
  auto& impl = world_->impl();
  impl.prepare();
  if (!rec_ || !rec_->body) return nullptr;
  impl.syncBodyFields(*rec_);
  // A changed centre of mass is only marked by the sync above; this second call does the rebuild.
  // With nothing marked it returns at once.
  impl.prepare();
  return rec_ && rec_->body ? rec_ : nullptr;
}

void RigidBody::onFieldsApplied() {
  // A kinematic body may have a mass of 0 or less, since Bullet is given 0 for it anyway, but NaN
  // and infinity are refused for both kinds.
  if (!std::isfinite(mass) || (!isKinematic && mass <= 0))
    badField("RigidBody.mass", isKinematic ? "a finite mass" : "a mass above 0 (the body is not kinematic)",
             number(mass));
  atLeastZero("RigidBody.drag", drag);
  atLeastZero("RigidBody.angularDrag", angularDrag);
  // Infinity and negative values are accepted: the clamps run only for a limit of 0 or more, so a
  // negative one means no limit, and no speed exceeds infinity.
  if (std::isnan(maxAngularVelocity)) badField("RigidBody.maxAngularVelocity", "a number", number(maxAngularVelocity));
  if (!finite(centerOfMass)) badField("RigidBody.centerOfMass", "a finite point", vec(centerOfMass));
}

void RigidBody::onEnable() {
  world_ = &engine().system<PhysicsWorld>();
  world_->addBody(this);
}

void RigidBody::onDisable() {
  if (world_) world_->removeBody(this);
}

// A body that was never enabled has no world_ and nothing to remove.
void RigidBody::onDestroy() {
  if (world_) world_->removeBody(this);
}

Vec3 RigidBody::velocity() const {
  BodyRec* r = live();
  return r ? fromBt(r->body->getLinearVelocity()) : Vec3{};
}

// A frozen axis has a linear factor of 0, so with y frozen (3, 4, 0) becomes (3, 0, 0). The body
// is woken because a sleeping one would hold the new velocity without moving.
void RigidBody::setVelocity(const Vec3& v) {
  BodyRec* r = live();
  if (!r || isKinematic) return;
  r->body->setLinearVelocity(toBt(v) * r->body->getLinearFactor());
  r->body->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
  BodyRec* r = live();
  return r ? fromBt(r->body->getAngularVelocity()) : Vec3{};
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  BodyRec* r = live();
  if (!r || isKinematic) return;
  btVector3 v = toBt(w) * r->body->getAngularFactor();
  // Scales to the limit and keeps the direction: with a limit of 5, (6, 8, 0) has length 10 and
  // becomes (3, 4, 0). The division cannot be by zero, because the length is already known to
  // exceed a limit of 0 or more.
  if (maxAngularVelocity >= 0 && v.length2() > maxAngularVelocity * maxAngularVelocity)
    v *= maxAngularVelocity / v.length();
  r->body->setAngularVelocity(v);
  r->body->activate(true);
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
  BodyRec* r = live();
  if (!r || isKinematic) return;
  btRigidBody& b = *r->body;
  btVector3 f = toBt(force);
  // Force and Acceleration add to the force Bullet applies over the coming step; Impulse and
  // VelocityChange alter the velocity at once.
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    // Bullet divides by mass later, so multiplying here cancels it: mass 2 and acceleration 10
    // give a force of 20. The floor of 1e-4 matches the one used when the body's mass is set, so
    // tiny masses cancel too.
    case ForceMode::Acceleration: b.applyCentralForce(f * std::max(mass, 1e-4f)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    // Setting the velocity directly passes by Bullet's own use of the linear factor, so it is
    // multiplied in here to keep frozen axes still.
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + f * b.getLinearFactor()); break;
  }
  b.activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
  BodyRec* r = live();
  if (!r || isKinematic) return;
  btRigidBody& b = *r->body;
  btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t * b.getAngularFactor()); break;
    case ForceMode::Acceleration: {
      // Torque = I α in world axes.
      const btMatrix3x3& R = b.getWorldTransform().getBasis();
      // Inertia is held as a diagonal in the body's own axes. The wanted angular acceleration is
      // turned into those axes (a rotation's transpose is its inverse), multiplied axis by axis,
      // and turned back. With 0.4 per unit of mass, mass 5 and acceleration 3 about one axis, the
      // torque is 6.
      btVector3 local = R.transpose() * t;
      btVector3 inertia = r->inertiaPerMass * std::max(mass, 1e-4f);
      b.applyTorque(R * (local * inertia));
      break;
    }
  }
  b.activate(true);
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  BodyRec* r = live();
  if (!r || isKinematic) return;
  btRigidBody& b = *r->body;
  btVector3 f = toBt(force);
  // Bullet wants the arm from the centre of mass, which can lie away from the object's origin.
  btVector3 rel = toBt(worldPoint) - b.getCenterOfMassPosition();
  const float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force: b.applyForce(f, rel); break;
    case ForceMode::Acceleration: b.applyForce(f * m, rel); break;
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    // An impulse of f times mass changes the centre of mass velocity by f; the spin it adds still
    // depends on the arm and the inertia.
    case ForceMode::VelocityChange: b.applyImpulse(f * m, rel); break;
  }
  b.activate(true);
}

// Adds the spin's share to the linear velocity: spinning at (0, 0, 2), a point at arm (1, 0, 0)
// gains (0, 2, 0). Without a body the answer is zero.
Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
  BodyRec* r = live();
  if (!r) return {};
  btRigidBody& b = *r->body;
  return fromBt(b.getVelocityInLocalPoint(toBt(worldPoint) - b.getCenterOfMassPosition()));
}

// live() is called for its side effect: it finds the field differing from what was last applied
// and switches the Bullet body now. Without a body the field simply waits until one is built.
void RigidBody::setKinematic(bool on) {
  isKinematic = on;
  live();
}

// The three flags are written before the single sync, so the body never sees a half-changed set.
// Freezing also removes the velocity along the frozen axes.
void RigidBody::setFreezePosition(bool x, bool y, bool z) {
  freezePositionX = x;
  freezePositionY = y;
  freezePositionZ = z;
  live();
}

void RigidBody::setFreezeRotation(bool x, bool y, bool z) {
  freezeRotationX = x;
  freezeRotationY = y;
  freezeRotationZ = z;
  live();
}

// Lifting a freeze wakes a dynamic body, so one that fell asleep while held can start to move
// again.
void RigidBody::clearConstraints() {
  freezePositionX = freezePositionY = freezePositionZ = false;
  freezeRotationX = freezeRotationY = freezeRotationZ = false;
  live();
}

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }
Vec3 RigidBody::eulerAngles() const { return transform().eulerAngles(); }

// Bullet places a body's origin at its centre of mass. Without a body the object's own position
// stands in.
Vec3 RigidBody::worldCenterOfMass() const {
  BodyRec* r = live();
  return r ? fromBt(r->body->getCenterOfMassPosition()) : transform().position();
}

// The transform is written even when there is no live body, so the object moves either way;
// syncPoses() runs only when there is one.
void RigidBody::setPosition(const Vec3& world) {
  transform().setPosition(world);
  if (live()) world_->impl().syncPoses();
}

void RigidBody::setRotation(const Quat& world) {
  transform().setRotation(world);
  if (live()) world_->impl().syncPoses();
}

// A kinematic body has deactivation disabled and so does not report sleep; neither does a
// component without a body.
bool RigidBody::isSleeping() const {
  BodyRec* r = live();
  return r && !r->body->isActive();
}

void RigidBody::wakeUp() {
  if (BodyRec* r = live()) r->body->activate(true);
}

// ---------------------------------------------------------------------------------------
// Colliders

void Collider::onFieldsApplied() {
  const ColliderShape s = shape();
  const char* type = "Collider";
  switch (s.kind) {
    case ColliderShape::Kind::Box: type = "BoxCollider"; break;
    case ColliderShape::Kind::Sphere: type = "SphereCollider"; break;
    case ColliderShape::Kind::Capsule: type = "CapsuleCollider"; break;
    case ColliderShape::Kind::Cylinder: type = "CylinderCollider"; break;
    case ColliderShape::Kind::ConvexHull:
    case ColliderShape::Kind::TriangleMesh: type = "MeshCollider"; break;
  }
  const std::string t = type;
  if (!finite(center)) badField(t + ".center", "a finite point", vec(center));
  atLeastZero(t + ".friction", friction);
  atLeastZero(t + ".bounciness", bounciness);
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      if (!finite(s.size) || s.size.x < 0 || s.size.y < 0 || s.size.z < 0)
        badField(t + ".size", "edge lengths of 0 or more", vec(s.size));
      break;
    case ColliderShape::Kind::Sphere: atLeastZero(t + ".radius", s.radius, "a radius of 0 or more"); break;
    case ColliderShape::Kind::Capsule:
    case ColliderShape::Kind::Cylinder:
      atLeastZero(t + ".radius", s.radius, "a radius of 0 or more");
      atLeastZero(t + ".height", s.height, "a height of 0 or more");
      if (s.axis < 0 || s.axis > 2) badField(t + ".direction", "0 (x), 1 (y) or 2 (z)", std::to_string(s.axis));
      break;
    case ColliderShape::Kind::ConvexHull:
    case ColliderShape::Kind::TriangleMesh: {
      // The downcast rests on MeshCollider being the class whose shape() gives these two kinds.
      // Another collider returning either of them would make it undefined behaviour.
      const auto& m = static_cast<const MeshCollider&>(*this);
      atLeastZero(t + ".depth", m.depth, "a depth of 0 or more");
      for (std::size_t i = 0; i < m.vertices.size(); ++i)
        if (!finite(m.vertices[i]))
          badField(t + ".vertices[" + std::to_string(i) + "]", "a finite point", vec(m.vertices[i]));
      for (std::size_t i = 0; i < m.profile.size(); ++i)
        if (!finite(m.profile[i]))
          badField(t + ".profile[" + std::to_string(i) + "]", "a finite point", vec(m.profile[i]));
      if (m.triangles.size() % 3 != 0)
        badField(t + ".triangles", "three vertex indices per triangle",
                 std::to_string(m.triangles.size()) + " indices");
      // Indices refer to the vertices list even when a profile is set. With 4 vertices, 0 to 3
      // pass and 4 fails; with none, any index fails.
      for (std::size_t i = 0; i < m.triangles.size(); ++i)
        if (m.triangles[i] < 0 || m.triangles[i] >= static_cast<int>(m.vertices.size()))
          badField(t + ".triangles[" + std::to_string(i) + "]",
                   "an index of the " + std::to_string(m.vertices.size()) + " vertices",
                   std::to_string(m.triangles[i]));
      break;
    }
  }
}

void Collider::onEnable() {
  world_ = &engine().system<PhysicsWorld>();
  world_->addCollider(this);
}

void Collider::onDisable() {
  if (world_) world_->removeCollider(this);
}

// Disabling stops at removeCollider; destruction goes on to forgetCollider, after the removal.
void Collider::onDestroy() {
  if (!world_) return;
  world_->removeCollider(this);
  world_->forgetCollider(this);
}

// Ownership is settled lazily in prepare(), so reading the record without it could name an earlier
// owner. A static collider gives null.
RigidBody* Collider::attachedRigidbody() const {
  if (!rec_ || !world_) return nullptr;
  world_->impl().prepare();
  return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

// The shape hands out its vertex lists by pointer, so edits inside them need this counter to be
// seen. It rises even before a world is known.
void Collider::rebuild() {
  ++revision_;
  if (world_) world_->colliderChanged(this);
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size;
  return s;
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = radius;
  return s;
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius;
  s.height = height;
  s.axis = direction;
  return s;
}

ColliderShape CylinderCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Cylinder;
  s.radius = radius;
  s.height = height;
  s.axis = direction;
  return s;
}

// The pointers lead into this component, so the result must not outlive it. With a profile, points
// is the bare polyline; buildMesh() produces the extruded corners.
ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = convex ? ColliderShape::Kind::ConvexHull : ColliderShape::Kind::TriangleMesh;
  s.points = profile.empty() ? &vertices : &profile;
  s.triangles = &triangles;
  s.depth = depth;
  return s;
}

void MeshCollider::buildMesh(std::vector<Vec3>& outVertices, std::vector<int>& outTriangles) const {
  outVertices.clear();
  outTriangles.clear();
  if (profile.empty()) {
    outVertices = vertices;
    outTriangles = triangles;
    return;
  }
  // The profile extruded along z: two vertices per point, two triangles per segment.
  const float h = std::fabs(depth) * 0.5f;
  // Point i becomes vertex 2i at -h and vertex 2i + 1 at +h; the index pattern below depends on
  // that order. A depth of 10 gives h = 5.
  for (const Vec3& p : profile) {
    outVertices.push_back({p.x, p.y, -h});
    outVertices.push_back({p.x, p.y, h});
  }
  // Segment i joins points i and i + 1, so i = 1 gives triangles 2, 3, 4 and 3, 5, 4. Both wind
  // the same way: for a profile running toward +x the normals point to +y. A single point yields
  // two vertices and no triangles.
  for (int i = 0; i + 1 < static_cast<int>(profile.size()); ++i) {
    int a = 2 * i;
    outTriangles.insert(outTriangles.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
}

// ---------------------------------------------------------------------------------------
// Joints

RigidBody* Joint::body() const { return object().getComponent<RigidBody>(); }

void Joint::onEnable() {
  world_ = &engine().system<PhysicsWorld>();
  world_->addJoint(this);
}

void Joint::onDisable() {
  if (world_) world_->removeJoint(this);
}

void Joint::onDestroy() {
  if (world_) world_->removeJoint(this);
}

void Joint::touch() {
  if (world_) world_->jointChanged(this);
}

// Bullet answers in radians. The cast needs the world to keep a btHingeConstraint in a hinge's
// record. No prepare() is run here, so a joint not yet built reads 0.
float HingeJoint::angle() const {
  auto* rec = this->rec();
  if (!rec || !rec->constraint) return 0;
  return static_cast<btHingeConstraint*>(rec->constraint.get())->getHingeAngle() * kRad2Deg;
}

// Bullet caches the pivot offsets, so they are recalculated first; otherwise the answer would date
// from the last time the constraint was evaluated.
Vec3 ConfigurableJoint::currentPosition() const {
  auto* rec = this->rec();
  if (!rec || !rec->constraint) return {};
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(rec->constraint.get());
  c->calculateTransforms();
  return {c->getRelativePivotPosition(0), c->getRelativePivotPosition(1), c->getRelativePivotPosition(2)};
}

}  // namespace sl
