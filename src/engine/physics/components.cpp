// The physics components: their lifecycle registers them with the world; their calls reach
// the Bullet objects the world keeps for them.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/physics/world_impl.h"

namespace sl {

using namespace physics_detail;

// ---------------------------------------------------------------------------------------
// RigidBody

PhysicsWorld* RigidBody::world() const { return world_; }

BodyRec* RigidBody::live() const {
  if (!rec_ || !world_) return nullptr;
  auto& impl = world_->impl();
  impl.prepare();
  if (!rec_ || !rec_->body) return nullptr;
  impl.syncBodyFields(*rec_);
  impl.prepare();
  return rec_ && rec_->body ? rec_ : nullptr;
}

void RigidBody::onEnable() {
  world_ = &engine().system<PhysicsWorld>();
  world_->addBody(this);
}

void RigidBody::onDisable() {
  if (world_) world_->removeBody(this);
}

void RigidBody::onDestroy() {
  if (world_) world_->removeBody(this);
}

Vec3 RigidBody::velocity() const {
  BodyRec* r = live();
  return r ? fromBt(r->body->getLinearVelocity()) : Vec3{};
}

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
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    case ForceMode::Acceleration: b.applyCentralForce(f * std::max(mass, 1e-4f)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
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
  btVector3 rel = toBt(worldPoint) - b.getCenterOfMassPosition();
  const float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force: b.applyForce(f, rel); break;
    case ForceMode::Acceleration: b.applyForce(f * m, rel); break;
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b.applyImpulse(f * m, rel); break;
  }
  b.activate(true);
}

Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
  BodyRec* r = live();
  if (!r) return {};
  btRigidBody& b = *r->body;
  return fromBt(b.getVelocityInLocalPoint(toBt(worldPoint) - b.getCenterOfMassPosition()));
}

void RigidBody::setKinematic(bool on) {
  isKinematic = on;
  live();
}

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

void RigidBody::clearConstraints() {
  freezePositionX = freezePositionY = freezePositionZ = false;
  freezeRotationX = freezeRotationY = freezeRotationZ = false;
  live();
}

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }
Vec3 RigidBody::eulerAngles() const { return transform().eulerAngles(); }

Vec3 RigidBody::worldCenterOfMass() const {
  BodyRec* r = live();
  return r ? fromBt(r->body->getCenterOfMassPosition()) : transform().position();
}

void RigidBody::setPosition(const Vec3& world) {
  transform().setPosition(world);
  if (live()) world_->impl().syncPoses();
}

void RigidBody::setRotation(const Quat& world) {
  transform().setRotation(world);
  if (live()) world_->impl().syncPoses();
}

bool RigidBody::isSleeping() const {
  BodyRec* r = live();
  return r && !r->body->isActive();
}

void RigidBody::wakeUp() {
  if (BodyRec* r = live()) r->body->activate(true);
}

// ---------------------------------------------------------------------------------------
// Colliders

void Collider::onEnable() {
  world_ = &engine().system<PhysicsWorld>();
  world_->addCollider(this);
}

void Collider::onDisable() {
  if (world_) world_->removeCollider(this);
}

void Collider::onDestroy() {
  if (!world_) return;
  world_->removeCollider(this);
  world_->forgetCollider(this);
}

RigidBody* Collider::attachedRigidbody() const {
  if (!rec_ || !world_) return nullptr;
  world_->impl().prepare();
  return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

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

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = convex ? ColliderShape::Kind::ConvexHull : ColliderShape::Kind::TriangleMesh;
  s.points = profile.empty() ? &vertices : &profile;
  s.triangles = &triangles;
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
  for (const Vec3& p : profile) {
    outVertices.push_back({p.x, p.y, -h});
    outVertices.push_back({p.x, p.y, h});
  }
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

float HingeJoint::angle() const {
  auto* rec = this->rec();
  if (!rec || !rec->constraint) return 0;
  return static_cast<btHingeConstraint*>(rec->constraint.get())->getHingeAngle() * kRad2Deg;
}

Vec3 ConfigurableJoint::currentPosition() const {
  auto* rec = this->rec();
  if (!rec || !rec->constraint) return {};
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(rec->constraint.get());
  c->calculateTransforms();
  return {c->getRelativePivotPosition(0), c->getRelativePivotPosition(1), c->getRelativePivotPosition(2)};
}

}  // namespace sl
