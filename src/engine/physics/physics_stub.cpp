// Temporary: the API compiles and links while the Bullet implementation lands.
#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace sl {

// Implements the physics interface without simulating anything. Registration, forces and collision
// settings are accepted and dropped, and queries answer with fixed or default values. A few calls
// do leave a trace: physicsStep keeps its counters, the kinematic and freeze setters write their
// fields, and poses go straight to the object's transform. Nothing else is remembered, so a value
// that was set often reads back as the default.
struct PhysicsWorld::Impl {};
PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
// Stays at this value even after setGravity. It equals the gravity the Bullet world starts with.
Vec3 PhysicsWorld::gravity() const { return {0, -9.81f, 0}; }
void PhysicsWorld::setGravity(const Vec3&) {}
void PhysicsWorld::ignoreLayerCollision(int, int, bool) {}
// Answers false also for a pair just passed to ignoreLayerCollision.
bool PhysicsWorld::layersIgnored(int, int) const { return false; }
void PhysicsWorld::ignoreCollision(const Collider*, const Collider*, bool) {}
bool PhysicsWorld::collisionIgnored(const Collider*, const Collider*) const { return false; }
// A default RaycastHit, which is also what the Bullet version returns for a miss.
RaycastHit PhysicsWorld::raycast(const Vec3&, const Vec3&, float, std::uint32_t, bool) { return {}; }
void PhysicsWorld::syncNow() {}
// Counts each call, even with a dt of zero or less, which the Bullet version rejects before
// counting.
void PhysicsWorld::physicsStep(float dt) {
  ++steps_;
  lastDt_ = dt;
}
void PhysicsWorld::addBody(RigidBody*) {}
void PhysicsWorld::removeBody(RigidBody*) {}
void PhysicsWorld::addCollider(Collider*) {}
void PhysicsWorld::removeCollider(Collider*) {}
void PhysicsWorld::forgetCollider(Collider*) {}
void PhysicsWorld::addJoint(Joint*) {}
void PhysicsWorld::removeJoint(Joint*) {}
void PhysicsWorld::jointChanged(Joint*) {}
void PhysicsWorld::colliderChanged(Collider*) {}

// Zero whatever was set, so code that waits for a body to move would wait for good.
Vec3 RigidBody::velocity() const { return {}; }
void RigidBody::setVelocity(const Vec3&) {}
Vec3 RigidBody::angularVelocity() const { return {}; }
void RigidBody::setAngularVelocity(const Vec3&) {}
void RigidBody::addForce(const Vec3&, ForceMode) {}
void RigidBody::addTorque(const Vec3&, ForceMode) {}
void RigidBody::addForceAtPosition(const Vec3&, const Vec3&, ForceMode) {}
Vec3 RigidBody::pointVelocity(const Vec3&) const { return {}; }
void RigidBody::setKinematic(bool on) { isKinematic = on; }
void RigidBody::setFreezePosition(bool x, bool y, bool z) {
  freezePositionX = x;
  freezePositionY = y;
  freezePositionZ = z;
}
void RigidBody::setFreezeRotation(bool x, bool y, bool z) {
  freezeRotationX = x;
  freezeRotationY = y;
  freezeRotationZ = z;
}
// Goes through the two setters, so the six flags are written in one place only.
void RigidBody::clearConstraints() {
  setFreezePosition(false, false, false);
  setFreezeRotation(false, false, false);
}
// Position and rotation are read from and written to the same transform, so these do read back as
// set.
Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }
Vec3 RigidBody::eulerAngles() const { return transform().eulerAngles(); }
// Ignores the centerOfMass field and returns the object's position.
Vec3 RigidBody::worldCenterOfMass() const { return position(); }
void RigidBody::setPosition(const Vec3& p) { transform().setPosition(p); }
void RigidBody::setRotation(const Quat& q) { transform().setRotation(q); }
bool RigidBody::isSleeping() const { return false; }
void RigidBody::wakeUp() {}
void RigidBody::onEnable() {}
void RigidBody::onDisable() {}
void RigidBody::onDestroy() {}

// Null even if the object carries a RigidBody, whereas Joint::body below does look the component
// up.
RigidBody* Collider::attachedRigidbody() const { return nullptr; }
void Collider::rebuild() {}
void Collider::onEnable() {}
void Collider::onDisable() {}
void Collider::onDestroy() {}
// A default shape, which doesn't reflect the collider's size or radius.
ColliderShape BoxCollider::shape() const { return {}; }
ColliderShape SphereCollider::shape() const { return {}; }
ColliderShape CapsuleCollider::shape() const { return {}; }
ColliderShape CylinderCollider::shape() const { return {}; }
ColliderShape MeshCollider::shape() const { return {}; }
// Leaves both vectors as the caller passed them, without clearing them.
void MeshCollider::buildMesh(std::vector<Vec3>&, std::vector<int>&) const {}

RigidBody* Joint::body() const { return object().getComponent<RigidBody>(); }
void Joint::onEnable() {}
void Joint::onDisable() {}
void Joint::onDestroy() {}
void Joint::touch() {}
float HingeJoint::angle() const { return 0; }
Vec3 ConfigurableJoint::currentPosition() const { return {}; }

}  // namespace sl
