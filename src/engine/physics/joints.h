#pragma once
// Joints between the RigidBody on the joint's object and connectedBody (none: the world).
// Destroying or disabling a joint frees both bodies at once.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct JointRec;
}

class Joint : public Component {
 public:
  Ref<RigidBody> connectedBody;  // none: anchored to the world
  Vec3 anchor;                   // in the joint object's local space
  Vec3 axis{1, 0, 0};            // in the joint object's local space
  bool enableCollision = false;  // let the two joined bodies collide

  // The body on the joint's object (the joint needs one).
  RigidBody* body() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  // Fields changed at run time that the constraint must see now (the world polls it too).
  void touch();
  physics_detail::JointRec* rec() const { return rec_; }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics_detail::JointRec* rec_ = nullptr;
};

// Rotation about axis only. The angle is this body's rotation about axis relative to the
// connected body, in degrees, 0 where the joint was made.
class HingeJoint : public Joint {
 public:
  bool useLimits = false;
  float minAngle = -45.0f;  // degrees
  float maxAngle = 45.0f;
  // Current angle (degrees) while the joint is live; 0 otherwise.
  float angle() const;
};

// Per-axis motion and a position drive. The joint frame: x = axis, y = secondaryAxis made
// orthogonal, z = x × y, at anchor. The drive's springs pull the connected body's anchor
// toward targetPosition, measured in that frame from where the anchors met when the joint
// was made; the target may change every frame.
class ConfigurableJoint : public Joint {
 public:
  enum Motion { Locked = 0, Limited = 1, Free = 2 };
  Vec3 secondaryAxis{0, 1, 0};
  int xMotion = Free, yMotion = Free, zMotion = Free;
  int angularXMotion = Free, angularYMotion = Free, angularZMotion = Free;
  float linearLimit = 0.0f;  // metres either way on Limited linear axes
  float angularLimit = 0.0f;  // degrees either way on Limited angular axes
  Vec3 positionSpring;        // N/m per joint axis (0: no drive on that axis)
  Vec3 positionDamper;        // N·s/m per joint axis
  Vec3 targetPosition;

  void setTargetPosition(const Vec3& t) {
    targetPosition = t;
    touch();
  }
  // Where the connected anchor is now, in the joint frame (0 while not live).
  Vec3 currentPosition() const;
};

}  // namespace sl
