// Scene-file names and fields of the physics components.
#include "engine/physics/physics.h"
#include "engine/scene/registry.h"

namespace sl {
namespace {

// Connects text names to member pointers, so that a component's fields can be reached by name.
// Each SL_REGISTER_COMPONENT body works on a builder called reg. The collider and joint bodies
// first pass reg to a shared template for the fields their family has in common, then add what
// only their own type has. The strings are separate from the C++ identifiers, so renaming a member
// leaves its registered name as it was.
template <class T>
void colliderFields(TypeBuilder<T>& reg) {
  // The field type is written out because &T::isTrigger, inherited from Collider, has the type
  // bool Collider::* and not bool T::*. The template keyword is needed since reg depends on T.
  reg.template field<bool>("isTrigger", &T::isTrigger);
  reg.template field<Vec3>("center", &T::center);
  reg.template field<float>("friction", &T::friction);
  reg.template field<float>("bounciness", &T::bounciness);
}

// Works like colliderFields, for members inherited from Joint. connectedBody is registered as a
// Ref and may be empty: syncAll compares an empty one as a null body.
template <class T>
void jointFields(TypeBuilder<T>& reg) {
  reg.template field<Ref<RigidBody>>("connectedBody", &T::connectedBody);
  reg.template field<Vec3>("anchor", &T::anchor);
  reg.template field<Vec3>("axis", &T::axis);
  reg.template field<bool>("enableCollision", &T::enableCollision);
}

}  // namespace

// Holds set-up values only; velocities and sleep state are not registered. The six freeze flags
// are separate names, one for each axis of movement and rotation.
SL_REGISTER_COMPONENT(RigidBody) {
  reg.field("mass", &RigidBody::mass);
  reg.field("drag", &RigidBody::drag);
  reg.field("angularDrag", &RigidBody::angularDrag);
  reg.field("useGravity", &RigidBody::useGravity);
  reg.field("isKinematic", &RigidBody::isKinematic);
  reg.field("freezePositionX", &RigidBody::freezePositionX);
  reg.field("freezePositionY", &RigidBody::freezePositionY);
  reg.field("freezePositionZ", &RigidBody::freezePositionZ);
  reg.field("freezeRotationX", &RigidBody::freezeRotationX);
  reg.field("freezeRotationY", &RigidBody::freezeRotationY);
  reg.field("freezeRotationZ", &RigidBody::freezeRotationZ);
  reg.field("maxAngularVelocity", &RigidBody::maxAngularVelocity);
  reg.field("automaticCenterOfMass", &RigidBody::automaticCenterOfMass);
  reg.field("centerOfMass", &RigidBody::centerOfMass);
  reg.field("continuousCollision", &RigidBody::continuousCollision);
}

SL_REGISTER_COMPONENT(BoxCollider) {
  // The template sits in an unnamed namespace inside sl, and the qualified name still finds it
  // there.
  sl::colliderFields(reg);
  reg.field("size", &BoxCollider::size);
}

SL_REGISTER_COMPONENT(SphereCollider) {
  sl::colliderFields(reg);
  reg.field("radius", &SphereCollider::radius);
}

SL_REGISTER_COMPONENT(CapsuleCollider) {
  sl::colliderFields(reg);
  reg.field("radius", &CapsuleCollider::radius);
  reg.field("height", &CapsuleCollider::height);
  reg.field("direction", &CapsuleCollider::direction);
}

SL_REGISTER_COMPONENT(CylinderCollider) {
  sl::colliderFields(reg);
  reg.field("radius", &CylinderCollider::radius);
  reg.field("height", &CylinderCollider::height);
  reg.field("direction", &CylinderCollider::direction);
}

SL_REGISTER_COMPONENT(MeshCollider) {
  sl::colliderFields(reg);
  reg.field("vertices", &MeshCollider::vertices);
  reg.field("triangles", &MeshCollider::triangles);
  // Besides being a field, a profile of two or more points whose x never turns back makes
  // buildShape record an outline and a solid side for a triangle mesh.
  reg.field("profile", &MeshCollider::profile);
  reg.field("depth", &MeshCollider::depth);
  reg.field("convex", &MeshCollider::convex);
}

SL_REGISTER_COMPONENT(HingeJoint) {
  sl::jointFields(reg);
  reg.field("useLimits", &HingeJoint::useLimits);
  reg.field("minAngle", &HingeJoint::minAngle);
  reg.field("maxAngle", &HingeJoint::maxAngle);
}

SL_REGISTER_COMPONENT(ConfigurableJoint) {
  sl::jointFields(reg);
  reg.field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
  reg.field("xMotion", &ConfigurableJoint::xMotion);
  reg.field("yMotion", &ConfigurableJoint::yMotion);
  reg.field("zMotion", &ConfigurableJoint::zMotion);
  reg.field("angularXMotion", &ConfigurableJoint::angularXMotion);
  reg.field("angularYMotion", &ConfigurableJoint::angularYMotion);
  reg.field("angularZMotion", &ConfigurableJoint::angularZMotion);
  reg.field("linearLimit", &ConfigurableJoint::linearLimit);
  reg.field("angularLimit", &ConfigurableJoint::angularLimit);
  reg.field("positionSpring", &ConfigurableJoint::positionSpring);
  reg.field("positionDamper", &ConfigurableJoint::positionDamper);
  reg.field("targetPosition", &ConfigurableJoint::targetPosition);
}

}  // namespace sl
