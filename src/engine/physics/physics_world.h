#pragma once
// The physics world of one engine: one simulation step per engine physics step, contact
// events derived by comparing touching pairs between steps, a layer collision matrix and
// ray queries. Reached as engine.system<PhysicsWorld>(); see docs/physics.md.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"

namespace sl {

class Engine;
class Object;
class Collider;
class RigidBody;
class Joint;

// Every layer but 2 ("Ignore Raycast").
constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);
constexpr std::uint32_t kAllLayers = ~0u;

struct RaycastHit {
  bool hit = false;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Object* object = nullptr;        // the collider's object
  RigidBody* rigidbody = nullptr;  // the body the collider belongs to, if any
  std::string tag;                 // the collider's object's tag
  explicit operator bool() const { return hit; }
};

class PhysicsWorld : public Subsystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Engine& engine() const { return engine_; }

  Vec3 gravity() const;
  void setGravity(const Vec3& g);

  // Layer collision matrix (layers 0..31, all pairs collide at start). Takes effect at once,
  // also for pairs that already touch. Applies to triggers too.
  void ignoreLayerCollision(int a, int b, bool ignore = true);
  bool layersIgnored(int a, int b) const;
  // Contacts between two given colliders (either may be a trigger).
  void ignoreCollision(const Collider* a, const Collider* b, bool ignore = true);
  bool collisionIgnored(const Collider* a, const Collider* b) const;

  // Closest hit along the ray within maxDistance, on colliders whose object's layer is in
  // layerMask. Triggers are skipped unless hitTriggers.
  RaycastHit raycast(const Vec3& origin, const Vec3& direction,
                     float maxDistance = std::numeric_limits<float>::infinity(),
                     std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);

  // Simulation steps taken so far, and the length of the last one.
  std::int64_t stepCount() const { return steps_; }
  float lastStepLength() const { return lastDt_; }

  // What the world holds now: Bullet's collision objects and constraints, and the records of
  // the colliders, bodies and joints it knows (only enabled ones on active objects).
  struct Census {
    std::size_t bulletObjects = 0, constraints = 0, colliders = 0, bodies = 0, joints = 0;
    bool operator==(const Census&) const = default;
  };
  Census census() const;

  // Brings the simulation up to date with the scene (new, changed and moved components)
  // without stepping. Steps and queries do this themselves.
  void syncNow();

  // Subsystem.
  void physicsStep(float dt) override;
  // A scene that left no body, collider or joint behind leaves a fresh Bullet world for the
  // next: Bullet's pair cache and manifold order carry the past scene's history, and an
  // attempt begun after a restart must step exactly as the game's first attempt does.
  void sceneUnloaded() override;

  // Registration, called by the components.
  void addBody(RigidBody* b);
  void removeBody(RigidBody* b);
  void addCollider(Collider* c);
  void removeCollider(Collider* c);
  void forgetCollider(Collider* c);  // destroyed: drop its ignore entries
  void addJoint(Joint* j);
  void removeJoint(Joint* j);
  void jointChanged(Joint* j);
  void colliderChanged(Collider* c);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  std::int64_t steps_ = 0;
  float lastDt_ = 0;
};

}  // namespace sl
