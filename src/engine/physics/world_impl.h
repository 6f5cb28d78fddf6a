#pragma once
// Internal to src/engine/physics: the Bullet side of the physics world. Never include this
// from a header outside this folder.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/contact.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace sl {

class Collider;
class RigidBody;
class Joint;
class HingeJoint;
class ConfigurableJoint;

namespace physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct Pose {
  Vec3 p;
  Quat q;
  bool operator==(const Pose&) const = default;
  btTransform bt() const { return btTransform(toBt(q), toBt(p)); }
};

struct BodyRec;
struct ColliderRec;

// The user pointer of every Bullet collision object: which record it stands for.
struct Owner {
  BodyRec* body = nullptr;          // a rigid body's compound
  ColliderRec* collider = nullptr;  // a standalone collider (static, or a trigger)
};

// Everything about a collider's shape that, when it changes, means building it again.
struct ShapeKey {
  int kind = -1;
  Vec3 size;
  float radius = 0, height = 0;
  int axis = 0;
  Vec3 center;
  Vec3 scale;
  bool trigger = false;
  bool convexOnly = false;
  std::size_t points = 0, triangles = 0;
  float depth = 0;
  float friction = 0, bounciness = 0;
  std::uint32_t revision = 0;
  bool operator==(const ShapeKey&) const = default;
};

// True while no transform from this object up to its root changed since `stamp` (the latest
// transform version when a value was derived from that chain): each write and each new parent
// gives the transform a later version (Transform::chainVersion).
bool chainUnchangedSince(const Object& start, std::uint64_t stamp);

// A collider's world pose and scale, and what they were computed from: its centre and the
// transforms up its parent chain (see chainUnchangedSince).
struct WorldCache {
  std::uint64_t stamp = 0;
  Vec3 center;
  Pose pose;
  Vec3 scale;
  bool valid = false;
  std::uint64_t checked = 0;  // the sync pass that last compared it
};

struct ColliderRec {
  Collider* c = nullptr;
  std::uint32_t id = 0;
  ShapeKey key;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btTriangleInfoMap> edges;  // a triangle mesh's shared edges, to roll smoothly over them
  // A profile mesh is the top of solid ground: +1 when its faces' winding points out of the
  // solid, -1 when against it; 0 for a mesh that is only a surface.
  float solidSide = 0;
  // A static convex hull's faces (outward normal and offset, margin included, in its frame):
  // round bodies are seated on them and do not catch on the seams between pieces.
  std::vector<std::array<float, 4>> faces;
  std::vector<std::array<float, 2>> outline;  // that profile (x rising), scaled: the solid is below it
  bool insideSolid(const btVector3& local) const;
  float volume = 1;
  BodyRec* body = nullptr;  // the body it belongs to (as a compound child, or a trigger that follows it)
  int childIndex = -1;      // in the body's compound
  std::unique_ptr<btCollisionObject> object;  // standalone: a trigger, or a solid collider without a body
  bool moving = false;                        // a static collider that has moved: simulated as kinematic
  Pose lastPose;
  WorldCache world;
  Owner owner;
  bool placed = false;
  std::uint64_t gathered = 0;  // the gatherMoved call that last listed it
  // Its world scale when the fields were last compared, and whether a transform above it was
  // written since (then it is found again before the next compare).
  Vec3 checkedScale;
  bool scaleKnown = false, scaleStale = false;
  int layerBit() const;
};

struct BodyState {  // field values last applied to Bullet
  float mass = -1;
  bool useGravity = true, kinematic = false, ccd = false;
  std::array<bool, 6> freeze{};
  bool autoCom = true;
  Vec3 com;
  bool operator==(const BodyState&) const = default;
};

struct BodyRec {
  RigidBody* rb = nullptr;
  std::uint32_t id = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> children;  // compound order; null once a child is gone
  btVector3 inertiaPerMass{1, 1, 1};
  Vec3 com;                                         // centre of mass in the object's frame
  btTransform offset = btTransform::getIdentity();  // the body's frame in the object's frame
  bool direct = false;                              // one collider used as the body's shape (no compound)
  float sweepRadius = 0;  // the swept sphere of continuous collision, inside the shape (0: none)
  bool warnedNonFinite = false;
  BodyState applied;
  Pose lastPose;  // the object's world pose as the physics last left it
  // Its object's world pose, re-read only when the chain above changed (chainUnchangedSince).
  std::uint64_t chainStamp = 0;
  Pose chainPose;
  bool chainValid = false;
  int depth = 0;
  bool dirty = true;
  Owner owner;
  std::uint64_t gathered = 0;  // as ColliderRec::gathered
  bool dynamic() const;
  std::uint32_t layerBits() const;
  ColliderRec* child(int index) const {
    if (direct) return children.empty() ? nullptr : children[0];
    return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(index)]
                                                                   : nullptr;
  }
};

struct JointState {
  Vec3 target, spring, damper;
  bool operator==(const JointState&) const = default;
};

struct JointRec {
  Joint* j = nullptr;
  ConfigurableJoint* configurable = nullptr;  // the kind, found once
  HingeJoint* hinge = nullptr;
  std::uint32_t id = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  bool usedConnected = false;  // built with a connected body (gone later: the joint stays down)
  bool dirty = true;
  JointState applied;
};

struct Touch {
  bool trigger = false;
  Vec3 point, normal;  // normal points from the second collider of the key toward the first
};

struct PendingEvent {
  std::uint32_t a = 0, b = 0;
  bool trigger = false;
  bool enter = true;
  bool done = false;
  int stage = 0;       // 1: raising to the first side, 2: to the second
  bool skipB = false;  // the second side is not told (it ended before it heard the start)
  Touch touch;
};

inline std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

inline Owner* ownerOf(const btCollisionObject* o) { return static_cast<Owner*>(o->getUserPointer()); }

inline BodyRec* bodyOf(const Owner& o) { return o.body ? o.body : (o.collider ? o.collider->body : nullptr); }

inline ColliderRec* colliderAt(const Owner& o, int childIndex) {
  if (o.collider) return o.collider;
  return o.body ? o.body->child(childIndex) : nullptr;
}

inline Vec3 absVec(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The face planes of the hull of these points: outward normal, then offset (n·x = offset).
std::vector<std::array<float, 4>> hullFaces(const std::vector<btVector3>& points);

// How far a point of the shape's own frame is from its surface, inside (0 outside).
float insideDistance(const btCollisionShape& shape, const btVector3& p);

// Bullet's contact-added hook (objects that ask: triangle meshes and static hulls): smooth
// normals at shared edges and seams, solid profile ground, round bodies seated on flat faces.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1);

class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, PhysicsWorld::Impl* owner) : btCollisionDispatcher(config), impl(owner) {
    setNearCallback(&Dispatcher::nearCallback);
  }
  PhysicsWorld::Impl* impl;

 private:
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  PhysicsWorld::Impl* impl = nullptr;

 protected:
  void solveConstraints(btContactSolverInfo& info) override;
  // Motion with our own swept-sphere clamp (it keeps the layer matrix and ignored pairs).
  void integrateTransforms(btScalar timeStep) override;
  // Bullet's speculative contacts would bypass the pair filters; the clamp above does the job.
  void createPredictiveContacts(btScalar) override {}
};

// Pairs that can never matter are not even made: two sides without a body, or one body with itself.
class BroadphaseFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace physics_detail

using physics_detail::Pose;

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& w);
  ~Impl();

  PhysicsWorld& world;
  Engine& engine;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<physics_detail::Dispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<physics_detail::DynamicsWorld> dyn;
  std::unique_ptr<physics_detail::BroadphaseFilter> filter;

  std::map<std::uint32_t, std::unique_ptr<physics_detail::ColliderRec>> colliders;
  std::map<std::uint32_t, std::unique_ptr<physics_detail::BodyRec>> bodies;
  std::map<std::uint32_t, std::unique_ptr<physics_detail::JointRec>> joints;
  // The same records in id order (the maps' order) as plain arrays: the per-step sync walks
  // these instead of the trees. Only enabled components on active objects are ever here.
  std::vector<physics_detail::ColliderRec*> colliderList;
  std::vector<physics_detail::BodyRec*> bodyList;
  std::vector<physics_detail::BodyRec*> writeOrder;           // reused by writeBack
  std::vector<std::unique_ptr<btCollisionShape>> deadShapes;  // children of compounds awaiting a rebuild
  std::vector<std::unique_ptr<btTriangleMesh>> deadMeshes;
  std::vector<std::unique_ptr<btTriangleInfoMap>> deadEdges;
  // The records on each object, so the pose sync can go from the objects that moved (the
  // engine lists them) to the records under them instead of looking at every record.
  struct OnObject {
    std::vector<physics_detail::BodyRec*> bodies;
    std::vector<physics_detail::ColliderRec*> colliders;
  };
  std::unordered_map<const Object*, OnObject> onObject;
  std::vector<Object*> movedObjects, walk;  // reused by syncPoses
  std::vector<physics_detail::BodyRec*> movedBodies;
  std::vector<physics_detail::ColliderRec*> movedColliders;
  // Bumped whenever records come, go or are rebuilt: the next pose sync then looks at all of them.
  std::uint64_t layoutChanges = 1, layoutSynced = 0;
  std::uint64_t gatherPass = 0;
  bool movedKnown = false;     // movedBodies and movedColliders hold all that may have moved
  bool allScalesStale = true;  // a move went unlisted: every collider's scale is found again
  std::uint32_t nextId = 1;
  bool structureDirty = false;
  std::uint64_t syncPass = 0;  // within one pass transforms do not change

  std::array<std::uint32_t, 32> layerMask;  // bit b of layerMask[a]: layers a and b collide
  std::set<std::uint64_t> ignored;          // collider id pairs
  std::multiset<std::uint64_t> joined;      // body id pairs joined without collision
  std::map<std::uint64_t, physics_detail::Touch> touching;
  std::vector<std::vector<physics_detail::PendingEvent>*> dispatchStack;
  float stepDt = 0.02f;

  // Structure and state.
  std::uint32_t newId() { return nextId++; }
  template <class Rec>
  void forget(const Object* o, const Rec* r) {
    auto at = onObject.find(o);
    if (at == onObject.end()) return;
    if constexpr (std::is_same_v<Rec, physics_detail::BodyRec>)
      std::erase(at->second.bodies, r);
    else
      std::erase(at->second.colliders, r);
    if (at->second.bodies.empty() && at->second.colliders.empty()) onObject.erase(at);
    ++layoutChanges;
  }
  // What may have moved since the last pose sync, in id order, from the engine's moved objects
  // and everything under them (movedKnown false when that would cost more than looking at all).
  void gatherMoved();
  void prepare();
  void syncAll();
  // For a query between steps: the colliders there are and their poses; field values wait for
  // the step, so when game code changes them does not change what the solver sees.
  void syncQuery();
  void syncBodyFields(physics_detail::BodyRec& b);
  // samePass: called within syncAll, whose pass already holds the current transforms.
  void syncPoses(bool samePass = false);
  void syncJoints();
  void buildShape(physics_detail::ColliderRec& r, bool convexOnly);
  physics_detail::ShapeKey keyOf(const Collider& c, bool convexOnly) const;
  physics_detail::ShapeKey keyOf(const Collider& c, bool convexOnly, const Vec3& scale) const;
  // The collider's world pose and scale, recomputed only when its chain changed.
  const physics_detail::WorldCache& worldOf(physics_detail::ColliderRec& r) const;
  // Its world scale alone: from the cache while the chain stands still, else computed without
  // the pose (a body's own colliders move every step, but their shapes rarely change).
  Vec3 scaleOf(physics_detail::ColliderRec& r) const;
  physics_detail::BodyRec* owningBody(const Collider& c) const;
  void placeStandalone(physics_detail::ColliderRec& r);
  void dropStandalone(physics_detail::ColliderRec& r);
  void rebuildBody(physics_detail::BodyRec& b);
  void dropBodyObject(physics_detail::BodyRec& b);
  void setKinematicNow(physics_detail::BodyRec& b, bool on);
  void applyCcd(physics_detail::BodyRec& b, bool tight);
  // Continuous collision: the fraction of the motion to `to` the body's swept sphere makes
  // before it meets something it may touch (1: nothing in the way).
  btScalar sweep(btRigidBody& body, const btTransform& to);
  void rebuildJoint(physics_detail::JointRec& j);
  void dropJoint(physics_detail::JointRec& j);
  void dropJointsOf(physics_detail::BodyRec& b);
  Pose colliderPose(const Collider& c) const;
  Pose objectPose(const Object& o) const;
  // objectPose of the body's object, recomputed only when a local transform up its chain changed.
  const Pose& bodyPose(physics_detail::BodyRec& b) const;
  void writeBack();
  // A body whose state went non-finite: logged once, then still at its last finite pose.
  void putToRest(physics_detail::BodyRec& b, const char* what);

  // Filtering.
  bool layersCollide(int a, int b) const { return (layerMask[static_cast<std::size_t>(a)] >> b) & 1u; }
  bool collidersMayTouch(const physics_detail::ColliderRec& a, const physics_detail::ColliderRec& b) const;
  bool objectsMayTouch(const physics_detail::Owner& a, const physics_detail::Owner& b) const;
  void filterManifolds();

  // Events.
  void collectContacts();
  void dispatch(std::vector<physics_detail::PendingEvent>& events);
  void raise(physics_detail::PendingEvent& e);
  void endContactsOf(physics_detail::ColliderRec& r);

  // Callbacks from Bullet's step.
  void preTick(float dt);
  void driveJoints(float h);
  void postTick();
};

}  // namespace sl
