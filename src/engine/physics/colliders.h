#pragma once
// Collision shapes. A collider on an object with a RigidBody (on itself or a parent) is part
// of that body's shape; without one it is static, and a tween or script may move it: the
// physics reads its transform before every step. Dimensions scale with the object's scale.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace sl {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct ColliderRec;
}

// What the physics needs to build a collider's shape (no library types).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Cylinder, ConvexHull, TriangleMesh };
  Kind kind = Kind::Box;
  Vec3 size{1, 1, 1};  // box: full edge lengths
  float radius = 0.5f;
  float height = 1.0f;                          // capsule: total, caps included; cylinder: total
  int axis = 1;                                 // capsule and cylinder: 0 x, 1 y, 2 z
  const std::vector<Vec3>* points = nullptr;    // hull / mesh vertices
  const std::vector<int>* triangles = nullptr;  // mesh: three indices per triangle
  float depth = 0;                              // mesh from a profile: extrusion depth
};

class Collider : public Component {
 public:
  bool isTrigger = false;  // reports entry and exit, never pushes
  Vec3 center;             // object-local offset of the shape
  float friction = 0.6f;   // combined with the other side's by averaging
  float bounciness = 0.0f;

  // The body this collider belongs to, or nullptr when static.
  RigidBody* attachedRigidbody() const;
  // Stable id of this collider in its physics world (0 before it is first enabled).
  std::uint32_t physicsId() const { return id_; }
  // After changing vertex lists (the next step notices every other field): rebuild the shape.
  void rebuild();
  std::uint32_t revision() const { return revision_; }

  virtual ColliderShape shape() const = 0;

  // After loading: a negative or non-finite dimension (and a bad friction, bounciness or
  // centre) is a ContentError naming the field.
  void onFieldsApplied() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics_detail::ColliderRec* rec_ = nullptr;
  std::uint32_t id_ = 0;
  std::uint32_t revision_ = 0;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  ColliderShape shape() const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ColliderShape shape() const override;
};

// direction: 0 x, 1 y, 2 z. height is the total length, both caps included.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  ColliderShape shape() const override;
};

// A solid cylinder (a wheel: direction 2, the z axis).
class CylinderCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 1.0f;
  int direction = 1;
  ColliderShape shape() const override;
};

// A triangle mesh (static only) or a convex hull, from one of two sources:
// - vertices + triangles (three vertex indices per triangle; the hull ignores triangles), or
// - profile: a polyline of points in the x-y plane (z ignored), extruded along z from
//   -depth/2 to +depth/2: the side-view ground. With convex the hull of the extruded points.
// On a dynamic body a non-convex mesh is used as its convex hull.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  std::vector<Vec3> profile;
  float depth = 10.0f;
  bool convex = false;
  ColliderShape shape() const override;

  // The mesh the shape is built from (vertices/triangles, or the extruded profile).
  void buildMesh(std::vector<Vec3>& outVertices, std::vector<int>& outTriangles) const;
};

}  // namespace sl
