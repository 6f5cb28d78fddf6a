#pragma once
// A rigid body simulated by the physics world. Colliders on its object and on descendants
// (down to the next object with its own RigidBody) form its shape.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace sl {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
}

// How addForce/addTorque interpret their vector.
enum class ForceMode {
  Force,           // N (N·m): continuous, acts over the next physics step, scaled by mass
  Impulse,         // N·s (N·m·s): instant change of momentum
  VelocityChange,  // m/s (rad/s): instant change of velocity, mass ignored
  Acceleration,    // m/s² (rad/s²): continuous, mass ignored
};

class RigidBody : public Component {
 public:
  // Fields (scene-settable). Changes take effect at the next physics step or the next call
  // below, whichever comes first.
  float mass = 1.0f;
  float drag = 0.0f;          // linear: v *= 1 / (1 + dt * drag) per step
  float angularDrag = 0.05f;  // angular, same form
  bool useGravity = true;
  bool isKinematic = false;  // moved only by its transform; pushes dynamic bodies
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;  // world axes
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;  // world axes
  float maxAngularVelocity = 7.0f;                                                 // rad/s, clamped every step
  bool automaticCenterOfMass = true;  // volume-weighted centre of the solid colliders
  Vec3 centerOfMass;                  // object-local, used when automaticCenterOfMass is false
  bool continuousCollision = false;   // swept test for fast, small bodies

  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s, world axes
  void setAngularVelocity(const Vec3& w);
  float speed() const { return velocity().length(); }

  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // A force at a world point: the force at the centre of mass plus the torque it makes.
  void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Velocity of a world point that moves with the body.
  Vec3 pointVelocity(const Vec3& worldPoint) const;

  // Kinematic at run time: the body stops where it is; made dynamic again it starts from rest.
  void setKinematic(bool on);
  void setFreezePosition(bool x, bool y, bool z);
  void setFreezeRotation(bool x, bool y, bool z);
  void setFreezeRotation(bool all) { setFreezeRotation(all, all, all); }
  // Frees every position and rotation axis.
  void clearConstraints();

  // The body's pose is its object's transform (written back after every step).
  Vec3 position() const;
  Quat rotation() const;
  // Euler angles in degrees, about z, then x, then y; each in [0, 360).
  Vec3 eulerAngles() const;
  Vec3 worldCenterOfMass() const;
  // Teleports the body (and its object) at once.
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);

  bool isSleeping() const;
  void wakeUp();

  // Lifecycle. After loading, values that can never work (a mass of 0 or less on a body
  // that is not kinematic, a negative drag, anything not finite) are a ContentError naming
  // the field.
  void onFieldsApplied() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world() const;
  physics_detail::BodyRec* live() const;  // built record, building on demand
  PhysicsWorld* world_ = nullptr;
  physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace sl
