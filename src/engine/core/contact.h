#pragma once
#include "engine/core/math.h"

namespace sl {

class Object;
class Component;

// What a trigger or collision event tells each side about the other.
struct Contact {
  Component* otherCollider = nullptr;  // the other side's collider component
  Object* otherObject = nullptr;       // the object that owns that collider
  Object* otherBodyObject = nullptr;   // the object of the other side's rigid body, if any
  Vec3 point;
  Vec3 normal;
  Vec3 relativeVelocity;
};

}  // namespace sl
