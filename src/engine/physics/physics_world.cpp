// The physics world on Bullet: records for bodies, colliders and joints, the step, contact
// events, the layer matrix and ray queries. See docs/physics.md for the rules it keeps.
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/world_impl.h"

namespace sl {

using namespace physics_detail;

namespace {

// A manifold point closer than this counts as touching (a looser test flickers on rolling contact).
constexpr btScalar kTouchDistance = 1e-3f;
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;
constexpr float kInfiniteRay = 1.0e4f;

btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

Owner* ownerOf(const btCollisionObject* o) { return static_cast<Owner*>(o->getUserPointer()); }

// Contacts on a triangle mesh take the mesh's smooth normal at shared edges: without it a
// body sliding over a flat mesh is kicked up at every triangle edge. A round body's contact
// (sphere; capsule or cylinder on its side) is then also moved to its lowest point along that
// normal: left at the edge, it sits off-centre on the turning surface, and a rolling wheel is
// braked and thrown up at each seam.
bool isRound(const btCollisionShape* shape) {
  const int type = shape->getShapeType();
  return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == CYLINDER_SHAPE_PROXYTYPE;
}

// The face of a triangle or a box that a contact normal meets square on: a point of its plane.
bool flatFace(const btCollisionObjectWrapper* flat, const btVector3& up, btVector3& planePoint) {
  const btTransform& t = flat->getWorldTransform();
  const btCollisionShape* shape = flat->getCollisionShape();
  if (shape->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    const auto* triangle = static_cast<const btTriangleShape*>(shape);
    btVector3 face = (t.getBasis() * (triangle->m_vertices1[1] - triangle->m_vertices1[0]))
                         .cross(t.getBasis() * (triangle->m_vertices1[2] - triangle->m_vertices1[0]));
    if (face.length2() < 1e-12f) return false;
    planePoint = t * triangle->m_vertices1[0];
    return std::fabs(up.dot(face.normalized())) >= 0.9999f;
  }
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    for (int i = 0; i < 3; ++i) {
      btVector3 n = t.getBasis().getColumn(i);
      btScalar d = up.dot(n);
      if (std::fabs(d) >= 0.9999f) {
        planePoint = t.getOrigin() + n * (d > 0 ? half[i] : -half[i]);
        return true;
      }
    }
  }
  return false;
}

void settleRoundOnPlane(btManifoldPoint& cp, const btCollisionObjectWrapper* flat,
                        const btCollisionObjectWrapper* other, bool otherIsA) {
  const btCollisionShape* shape = other->getCollisionShape();
  const int type = shape->getShapeType();
  if (!isRound(shape)) return;
  // The normal points from B toward A; up out of the flat side when the round body is A.
  btVector3 up = otherIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
  btVector3 planePoint;
  if (!flatFace(flat, up, planePoint)) return;  // an edge or corner contact: left as it is
  const btTransform& ot = other->getWorldTransform();
  btVector3 centre = ot.getOrigin();
  btScalar radius;
  if (type == SPHERE_SHAPE_PROXYTYPE) {
    radius = static_cast<const btSphereShape*>(shape)->getRadius();
  } else {
    // Lying on its side (axis along the face): the lowest line, at the original contact.
    int axisIndex;
    btScalar half;
    if (type == CAPSULE_SHAPE_PROXYTYPE) {
      const auto* c = static_cast<const btCapsuleShape*>(shape);
      axisIndex = c->getUpAxis();
      half = c->getHalfHeight();
      radius = c->getRadius();
    } else {
      const auto* c = static_cast<const btCylinderShape*>(shape);
      axisIndex = c->getUpAxis();
      half = c->getHalfExtentsWithMargin()[axisIndex];
      radius = c->getRadius();
    }
    btVector3 axis = ot.getBasis().getColumn(axisIndex);
    if (std::fabs(axis.dot(up)) > 1e-3f) return;
    btVector3 original = otherIsA ? cp.m_positionWorldOnA : cp.m_positionWorldOnB;
    btScalar t = std::clamp((original - centre).dot(axis), -half, half);
    centre += axis * t;
  }
  btVector3 onShape = centre - up * radius;
  btScalar distance = (onShape - planePoint).dot(up);
  btVector3 onPlane = onShape - up * distance;
  cp.m_distance1 = distance;
  cp.m_positionWorldOnA = otherIsA ? onShape : onPlane;
  cp.m_positionWorldOnB = otherIsA ? onPlane : onShape;
  const btCollisionObjectWrapper* a = otherIsA ? other : flat;
  const btCollisionObjectWrapper* b = otherIsA ? flat : other;
  cp.m_localPointA = a->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnA);
  cp.m_localPointB = b->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnB);
}

bool smoothMeshEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                     const btCollisionObjectWrapper* w1, int part1, int index1) {
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
  if (isRound(w0->getCollisionShape()))
    settleRoundOnPlane(cp, w1, w0, true);
  else if (isRound(w1->getCollisionShape()))
    settleRoundOnPlane(cp, w0, w1, false);
  return false;
}

BodyRec* bodyOf(const Owner& o) { return o.body ? o.body : (o.collider ? o.collider->body : nullptr); }

ColliderRec* colliderAt(const Owner& o, int childIndex) {
  if (o.collider) return o.collider;
  return o.body ? o.body->child(childIndex) : nullptr;
}

Vec3 absVec(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Lower above upper means free.
void motionLimits(int motion, float range, float& lo, float& hi) {
  if (motion == ConfigurableJoint::Locked) {
    lo = hi = 0;
  } else if (motion == ConfigurableJoint::Limited) {
    lo = -std::fabs(range);
    hi = std::fabs(range);
  } else {
    lo = 1;
    hi = -1;
  }
}

int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.transform().parent(); p; p = p->transform().parent()) ++d;
  return d;
}

}  // namespace

namespace physics_detail {

int ColliderRec::layerBit() const { return static_cast<int>(1u << c->object().layer()); }

bool BodyRec::dynamic() const { return !applied.kinematic; }

std::uint32_t BodyRec::layerBits() const {
  std::uint32_t bits = 0;
  for (ColliderRec* c : children)
    if (c) bits |= 1u << c->c->object().layer();
  return bits ? bits : 1u << rb->object().layer();
}

class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, PhysicsWorld::Impl* owner) : btCollisionDispatcher(config), impl(owner) {
    setNearCallback(&Dispatcher::nearCallback);
  }
  PhysicsWorld::Impl* impl;

 private:
  // The layer matrix, ignored pairs and the body rules, checked every step for every
  // overlapping pair: a pair that may not touch loses its contact points at once.
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto& self = static_cast<Dispatcher&>(d);
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!self.impl->objectsMayTouch(*ownerOf(o0), *ownerOf(o1))) {
      if (pair.m_algorithm) {
        pair.m_algorithm->~btCollisionAlgorithm();
        d.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
      }
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  PhysicsWorld::Impl* impl = nullptr;

 protected:
  void solveConstraints(btContactSolverInfo& info) override {
    impl->filterManifolds();
    btDiscreteDynamicsWorld::solveConstraints(info);
  }
};

// Pairs that can never matter are not even made: two sides without a body, or one body with itself.
class BroadphaseFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Owner* a = ownerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Owner* b = ownerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    BodyRec* ba = bodyOf(*a);
    BodyRec* bb = bodyOf(*b);
    return (ba || bb) && ba != bb;
  }
};

}  // namespace physics_detail

namespace {

void preTickCallback(btDynamicsWorld* w, btScalar dt) {
  static_cast<PhysicsWorld::Impl*>(w->getWorldUserInfo())->preTick(dt);
}
void postTickCallback(btDynamicsWorld* w, btScalar) {
  static_cast<PhysicsWorld::Impl*>(w->getWorldUserInfo())->postTick();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Impl: construction

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : world(w), engine(w.engine()) {
  // Engine-wide friction rule: the two sides' values are averaged.
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
  gContactAddedCallback = &smoothMeshEdges;  // only called for objects that ask (triangle meshes)
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<Dispatcher>(config.get(), this);
  broadphase = std::make_unique<btDbvtBroadphase>();
  filter = std::make_unique<BroadphaseFilter>();
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dyn = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  dyn->impl = this;
  dyn->setGravity(btVector3(0, -9.81f, 0));
  dyn->setForceUpdateAllAabbs(false);  // moved static colliders update their own bounds
  // Friction along both tangents: with one, a rolling cylinder (a wheel) loses its grip and stops.
  dyn->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
  dyn->setInternalTickCallback(&preTickCallback, this, true);
  dyn->setInternalTickCallback(&postTickCallback, this, false);
  layerMask.fill(~0u);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& [id, j] : joints) {
    if (j->constraint) dyn->removeConstraint(j->constraint.get());
    j->constraint.reset();
    if (j->j) j->j->rec_ = nullptr;
  }
  for (auto& [id, c] : colliders) {
    dropStandalone(*c);
    if (c->c) c->c->rec_ = nullptr;
  }
  for (auto& [id, b] : bodies) {
    dropBodyObject(*b);
    if (b->rb) b->rb->rec_ = nullptr;
  }
  joints.clear();
  bodies.clear();
  colliders.clear();
  dyn.reset();
}

// ---------------------------------------------------------------------------------------
// Shapes and placement

Pose PhysicsWorld::Impl::objectPose(const Object& o) const {
  return {o.transform().position(), o.transform().rotation()};
}

Pose PhysicsWorld::Impl::colliderPose(const Collider& c) const {
  return {c.transform().transformPoint(c.center), c.transform().rotation()};
}

ShapeKey PhysicsWorld::Impl::keyOf(const Collider& c, bool convexOnly) const {
  ColliderShape s = c.shape();
  ShapeKey k;
  k.kind = static_cast<int>(s.kind);
  k.size = s.size;
  k.radius = s.radius;
  k.height = s.height;
  k.axis = s.axis;
  k.center = c.center;
  k.scale = absVec(c.transform().lossyScale());
  k.trigger = c.isTrigger;
  k.convexOnly = convexOnly;
  k.points = s.points ? s.points->size() : 0;
  k.triangles = s.triangles ? s.triangles->size() : 0;
  k.depth = s.depth;
  k.friction = c.friction;
  k.bounciness = c.bounciness;
  k.revision = c.revision();
  return k;
}

void PhysicsWorld::Impl::buildShape(ColliderRec& r, bool convexOnly) {
  const Collider& c = *r.c;
  ColliderShape s = c.shape();
  Vec3 sc = absVec(c.transform().lossyScale());
  auto axisScale = [&](int axis) { return component(sc, std::clamp(axis, 0, 2)); };
  auto radialScale = [&](int axis) {
    int a = std::clamp(axis, 0, 2);
    return std::max(component(sc, (a + 1) % 3), component(sc, (a + 2) % 3));
  };
  constexpr float kMin = 1e-4f;
  r.mesh.reset();
  r.edges.reset();
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      Vec3 h{std::max(kMin, std::fabs(s.size.x) * sc.x * 0.5f), std::max(kMin, std::fabs(s.size.y) * sc.y * 0.5f),
             std::max(kMin, std::fabs(s.size.z) * sc.z * 0.5f)};
      r.shape = std::make_unique<btBoxShape>(toBt(h));
      r.volume = 8 * h.x * h.y * h.z;
      break;
    }
    case ColliderShape::Kind::Sphere: {
      float rad = std::max(kMin, std::fabs(s.radius) * std::max({sc.x, sc.y, sc.z}));
      r.shape = std::make_unique<btSphereShape>(rad);
      r.volume = 4.0f / 3.0f * kPi * rad * rad * rad;
      break;
    }
    case ColliderShape::Kind::Capsule: {
      float rad = std::max(kMin, std::fabs(s.radius) * radialScale(s.axis));
      float total = std::fabs(s.height) * axisScale(s.axis);
      float mid = std::max(0.0f, total - 2 * rad);
      if (s.axis == 0)
        r.shape = std::make_unique<btCapsuleShapeX>(rad, mid);
      else if (s.axis == 2)
        r.shape = std::make_unique<btCapsuleShapeZ>(rad, mid);
      else
        r.shape = std::make_unique<btCapsuleShape>(rad, mid);
      r.volume = kPi * rad * rad * mid + 4.0f / 3.0f * kPi * rad * rad * rad;
      break;
    }
    case ColliderShape::Kind::Cylinder: {
      float rad = std::max(kMin, std::fabs(s.radius) * radialScale(s.axis));
      float half = std::max(kMin, std::fabs(s.height) * axisScale(s.axis) * 0.5f);
      if (s.axis == 0)
        r.shape = std::make_unique<btCylinderShapeX>(btVector3(half, rad, rad));
      else if (s.axis == 2)
        r.shape = std::make_unique<btCylinderShapeZ>(btVector3(rad, rad, half));
      else
        r.shape = std::make_unique<btCylinderShape>(btVector3(rad, half, rad));
      r.volume = kPi * rad * rad * 2 * half;
      break;
    }
    case ColliderShape::Kind::ConvexHull:
    case ColliderShape::Kind::TriangleMesh: {
      std::vector<Vec3> verts;
      std::vector<int> tris;
      if (auto* m = dynamic_cast<const MeshCollider*>(&c)) m->buildMesh(verts, tris);
      btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT),
          hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
      std::vector<btVector3> pts;
      pts.reserve(verts.size());
      for (const Vec3& v : verts) {
        btVector3 p(v.x * sc.x, v.y * sc.y, v.z * sc.z);
        pts.push_back(p);
        lo.setMin(p);
        hi.setMax(p);
      }
      if (pts.empty()) {
        r.shape.reset();
        r.volume = 0;
        log::error("MeshCollider on \"" + c.object().path() + "\" has no vertices; it is left out");
        return;
      }
      btVector3 ext = hi - lo;
      r.volume = std::max(kMin, ext.x()) * std::max(kMin, ext.y()) * std::max(kMin, ext.z());
      bool validTris = tris.size() >= 3;
      for (int i : tris)
        if (i < 0 || i >= static_cast<int>(pts.size())) validTris = false;
      if (s.kind == ColliderShape::Kind::ConvexHull || convexOnly || !validTris) {
        auto hull = std::make_unique<btConvexHullShape>(&pts[0].x(), static_cast<int>(pts.size()), sizeof(btVector3));
        hull->setMargin(0.01f);
        r.shape = std::move(hull);
      } else {
        r.mesh = std::make_unique<btTriangleMesh>(true, false);
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
          r.mesh->addTriangle(pts[static_cast<std::size_t>(tris[i])], pts[static_cast<std::size_t>(tris[i + 1])],
                              pts[static_cast<std::size_t>(tris[i + 2])]);
        auto bvh = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
        r.edges = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(bvh.get(), r.edges.get());
        r.shape = std::move(bvh);
      }
      break;
    }
  }
  if (r.shape) r.shape->setUserPointer(&r.owner);
}

BodyRec* PhysicsWorld::Impl::owningBody(const Collider& c) const {
  for (const Object* o = &c.object(); o; o = o->transform().parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->rec_) return rb->rec_;
  return nullptr;
}

void PhysicsWorld::Impl::dropStandalone(ColliderRec& r) {
  if (!r.object) return;
  if (btRigidBody* rb = btRigidBody::upcast(r.object.get()))
    dyn->removeRigidBody(rb);
  else
    dyn->removeCollisionObject(r.object.get());
  r.object.reset();
}

void PhysicsWorld::Impl::placeStandalone(ColliderRec& r) {
  dropStandalone(r);
  if (!r.shape) return;
  Pose pose = colliderPose(*r.c);
  if (r.c->isTrigger) {
    // Triggers are their own objects, also on a body: a body can carry solid and trigger
    // colliders at once. They follow their object's transform before every step.
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(r.shape.get());
    o->setWorldTransform(pose.bt());
    o->setInterpolationWorldTransform(pose.bt());
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    o->forceActivationState(DISABLE_DEACTIVATION);
    o->setUserPointer(&r.owner);
    dyn->addCollisionObject(o.get(), kGroup, kMask);
    r.object = std::move(o);
  } else {
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, r.shape.get(), btVector3(0, 0, 0));
    ci.m_startWorldTransform = pose.bt();
    ci.m_friction = r.c->friction;
    ci.m_restitution = r.c->bounciness;
    auto rb = std::make_unique<btRigidBody>(ci);
    rb->setUserPointer(&r.owner);
    if (r.edges) rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (r.moving) {
      rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      rb->forceActivationState(DISABLE_DEACTIVATION);
    }
    dyn->addRigidBody(rb.get(), kGroup, kMask);
    r.object = std::move(rb);
  }
  r.lastPose = pose;
}

void PhysicsWorld::Impl::dropBodyObject(BodyRec& b) {
  if (b.body) dyn->removeRigidBody(b.body.get());
  b.body.reset();
  b.compound.reset();
}

void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
  dropJointsOf(b);
  btVector3 v0(0, 0, 0), w0(0, 0, 0);
  bool had = b.body != nullptr;
  if (had) {
    v0 = b.body->getLinearVelocity();
    w0 = b.body->getAngularVelocity();
  }
  dropBodyObject(b);
  for (ColliderRec* c : b.children)
    if (c && c->body == &b) c->childIndex = -1;
  b.children.clear();
  for (auto& [id, r] : colliders)
    if (r->body == &b && !r->c->isTrigger && r->shape) {
      r->childIndex = static_cast<int>(b.children.size());
      b.children.push_back(r.get());
    }

  const RigidBody& rb = *b.rb;
  Pose P = objectPose(rb.object());
  btTransform inv = P.bt().inverse();
  std::vector<btTransform> local;
  float totalVolume = 0;
  btVector3 weighted(0, 0, 0);
  for (ColliderRec* c : b.children) {
    btTransform l = inv * colliderPose(*c->c).bt();
    local.push_back(l);
    totalVolume += c->volume;
    weighted += l.getOrigin() * c->volume;
  }
  Vec3 com = rb.centerOfMass;
  if (rb.automaticCenterOfMass) com = totalVolume > 0 ? fromBt(weighted / totalVolume) : Vec3{};
  b.com = com;

  // One collider: its shape is the body's own, in the collider's frame. (Bullet's cylinder
  // rolls badly inside a compound, and a compound costs a level of dispatch.)
  b.direct = b.children.size() == 1 && rb.automaticCenterOfMass;
  btCollisionShape* shape = nullptr;
  if (b.direct) {
    b.offset = local[0];
    btVector3 principal;
    b.children[0]->shape->calculateLocalInertia(1.0f, principal);
    b.inertiaPerMass = principal;
    shape = b.children[0]->shape.get();
  } else {
    b.offset = btTransform(btQuaternion::getIdentity(), toBt(com));
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    btMatrix3x3 inertia;
    inertia.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      btTransform t = local[i];
      t.setOrigin(t.getOrigin() - toBt(com));
      b.compound->addChildShape(t, b.children[i]->shape.get());
      // Inertia per unit of mass: each child's share by volume, moved to the centre of mass.
      float share =
          totalVolume > 0 ? b.children[i]->volume / totalVolume : 1.0f / static_cast<float>(b.children.size());
      btVector3 principal;
      b.children[i]->shape->calculateLocalInertia(share, principal);
      const btMatrix3x3& R = t.getBasis();
      btMatrix3x3 D;
      D.setValue(principal.x(), 0, 0, 0, principal.y(), 0, 0, 0, principal.z());
      btMatrix3x3 I = R * D * R.transpose();
      btVector3 d = t.getOrigin();
      btScalar dd = d.dot(d);
      btMatrix3x3 shift;
      shift.setValue(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), dd - d.y() * d.y(),
                     -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) inertia[r][k] += I[r][k] + shift[r][k] * share;
    }
    if (b.children.empty())
      b.inertiaPerMass = btVector3(0.1f, 0.1f, 0.1f);
    else
      b.inertiaPerMass =
          btVector3(std::max(1e-6f, inertia[0][0]), std::max(1e-6f, inertia[1][1]), std::max(1e-6f, inertia[2][2]));
    shape = b.compound.get();
  }

  const float m = rb.isKinematic ? 0.0f : std::max(rb.mass, 1e-4f);
  btRigidBody::btRigidBodyConstructionInfo ci(m, nullptr, shape, b.inertiaPerMass * m);
  ci.m_startWorldTransform = P.bt() * b.offset;
  ci.m_friction = b.children.empty() ? 0.6f : b.children[0]->c->friction;
  ci.m_restitution = b.children.empty() ? 0.0f : b.children[0]->c->bounciness;
  ci.m_linearDamping = 0;
  ci.m_angularDamping = 0;
  b.body = std::make_unique<btRigidBody>(ci);
  b.body->setUserPointer(&b.owner);
  if (rb.isKinematic) {
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  }
  dyn->addRigidBody(b.body.get(), kGroup, kMask);
  b.applied = BodyState{};
  b.applied.kinematic = rb.isKinematic;
  b.applied.autoCom = rb.automaticCenterOfMass;
  b.applied.com = rb.centerOfMass;
  b.applied.mass = -1;  // forces the first apply
  syncBodyFields(b);
  if (had && !rb.isKinematic) {
    b.body->setLinearVelocity(v0 * b.body->getLinearFactor());
    b.body->setAngularVelocity(w0 * b.body->getAngularFactor());
  }
  b.lastPose = P;
  b.depth = depthOf(rb.object());
  b.dirty = false;
}

void PhysicsWorld::Impl::syncBodyFields(BodyRec& b) {
  if (!b.body) return;
  const RigidBody& rb = *b.rb;
  BodyState want;
  want.mass = rb.mass;
  want.useGravity = rb.useGravity;
  want.kinematic = rb.isKinematic;
  want.ccd = rb.continuousCollision;
  want.freeze = {rb.freezePositionX, rb.freezePositionY, rb.freezePositionZ,
                 rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ};
  want.autoCom = rb.automaticCenterOfMass;
  want.com = rb.centerOfMass;
  if (want == b.applied) return;
  if (want.autoCom != b.applied.autoCom || (!want.autoCom && !(want.com == b.applied.com))) {
    b.dirty = true;
    structureDirty = true;
    return;
  }
  btRigidBody& body = *b.body;
  if (want.kinematic != b.applied.kinematic) setKinematicNow(b, want.kinematic);
  if (!want.kinematic) {
    float m = std::max(want.mass, 1e-4f);
    body.setMassProps(m, b.inertiaPerMass * m);
    body.updateInertiaTensor();
    if (want.useGravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(dyn->getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
  }
  btVector3 lin(want.freeze[0] ? 0 : 1, want.freeze[1] ? 0 : 1, want.freeze[2] ? 0 : 1);
  btVector3 ang(want.freeze[3] ? 0 : 1, want.freeze[4] ? 0 : 1, want.freeze[5] ? 0 : 1);
  body.setLinearFactor(lin);
  body.setAngularFactor(ang);
  // A frozen axis also stops what was already moving along it.
  body.setLinearVelocity(body.getLinearVelocity() * lin);
  body.setAngularVelocity(body.getAngularVelocity() * ang);
  if (want.ccd) {
    btVector3 lo, hi;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 ext = (hi - lo) * 0.5f;
    float r = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
    body.setCcdMotionThreshold(r * 0.5f);
    body.setCcdSweptSphereRadius(r * 0.5f);
  } else {
    body.setCcdMotionThreshold(0);
    body.setCcdSweptSphereRadius(0);
  }
  if (!want.kinematic && !(want.freeze == b.applied.freeze)) body.activate(true);
  b.applied = want;
}

void PhysicsWorld::Impl::setKinematicNow(BodyRec& b, bool on) {
  btRigidBody& body = *b.body;
  dyn->removeRigidBody(&body);
  const btVector3 zero(0, 0, 0);
  if (on) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, zero);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    float m = std::max(b.rb->mass, 1e-4f);
    body.setMassProps(m, b.inertiaPerMass * m);
    body.updateInertiaTensor();
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  body.setLinearVelocity(zero);
  body.setAngularVelocity(zero);
  body.setInterpolationLinearVelocity(zero);
  body.setInterpolationAngularVelocity(zero);
  body.setInterpolationWorldTransform(body.getWorldTransform());
  body.clearForces();
  dyn->addRigidBody(&body, kGroup, kMask);
  b.applied.kinematic = on;
  b.applied.mass = -1;  // mass props to be applied again by the caller
}

void PhysicsWorld::Impl::prepare() {
  if (!structureDirty) return;
  structureDirty = false;
  for (auto& [id, rp] : colliders) {
    ColliderRec& r = *rp;
    BodyRec* want = owningBody(*r.c);
    bool trigger = r.c->isTrigger;
    bool convexOnly = want && !trigger;
    ShapeKey k = keyOf(*r.c, convexOnly);
    bool reshape = !r.shape || !(k == r.key);
    bool move = want != r.body || !r.placed;
    if (!reshape && !move) continue;
    if (r.body && r.childIndex >= 0) {
      r.body->dirty = true;
      if (r.childIndex < static_cast<int>(r.body->children.size()))
        r.body->children[static_cast<std::size_t>(r.childIndex)] = nullptr;
    }
    r.childIndex = -1;
    if (r.body) r.body->dirty = r.body->dirty || !trigger;
    dropStandalone(r);
    if (reshape) {
      if (r.shape) deadShapes.push_back(std::move(r.shape));
      if (r.mesh) deadMeshes.push_back(std::move(r.mesh));
      if (r.edges) deadEdges.push_back(std::move(r.edges));
      buildShape(r, convexOnly);
      r.key = k;
    }
    r.body = want;
    r.placed = true;
    if (want && !trigger)
      want->dirty = true;
    else
      placeStandalone(r);
  }
  for (auto& [id, b] : bodies)
    if (b->dirty) rebuildBody(*b);
  deadShapes.clear();
  deadMeshes.clear();
  deadEdges.clear();
  for (auto& [id, j] : joints)
    if (j->dirty || !j->constraint) rebuildJoint(*j);
}

// ---------------------------------------------------------------------------------------
// Joints

void PhysicsWorld::Impl::dropJoint(JointRec& j) {
  if (j.constraint) {
    dyn->removeConstraint(j.constraint.get());
    if (j.a && j.a->body) j.a->body->activate(true);
    if (j.b && j.b->body) j.b->body->activate(true);
    if (j.a && j.b && !j.j->enableCollision) {
      auto it = joined.find(pairKey(j.a->id, j.b->id));
      if (it != joined.end()) joined.erase(it);
    }
  }
  j.constraint.reset();
  j.a = nullptr;
  j.b = nullptr;
}

void PhysicsWorld::Impl::dropJointsOf(BodyRec& b) {
  for (auto& [id, j] : joints)
    if (j->a == &b || j->b == &b) {
      dropJoint(*j);
      j->dirty = true;
    }
}

void PhysicsWorld::Impl::rebuildJoint(JointRec& j) {
  dropJoint(j);
  j.dirty = false;
  Joint& J = *j.j;
  RigidBody* own = J.body();
  if (!own || !own->rec_ || !own->rec_->body) return;
  RigidBody* con = J.connectedBody.get();
  if (con && (!con->rec_ || !con->rec_->body)) return;
  if (!con && j.usedConnected) return;  // the connected body is gone: the joint stays down
  if (con == own) return;
  if (con) j.usedConnected = true;
  BodyRec& A = *own->rec_;
  BodyRec* B = con ? con->rec_ : nullptr;
  btRigidBody& ra = *A.body;
  btRigidBody& rbB = B ? *B->body : btTypedConstraint::getFixedBody();
  const Transform& jt = J.transform();
  Vec3 anchorW = jt.transformPoint(J.anchor);
  btVector3 x = toBt(jt.transformDirection(J.axis));
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  btMatrix3x3 basis;
  if (auto* cj = dynamic_cast<ConfigurableJoint*>(&J)) {
    btVector3 y = toBt(jt.transformDirection(cj->secondaryAxis));
    y -= x * x.dot(y);
    if (y.length2() < 1e-12f) {
      btVector3 unused;
      btPlaneSpace1(x, y, unused);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    basis.setValue(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  } else {
    btVector3 p, q;
    btPlaneSpace1(x, p, q);  // the hinge turns about the frame's z
    basis.setValue(p.x(), q.x(), x.x(), p.y(), q.y(), x.y(), p.z(), q.z(), x.z());
  }
  btTransform frameW(basis, toBt(anchorW));
  btTransform frameA = ra.getCenterOfMassTransform().inverse() * frameW;
  btTransform frameB = rbB.getCenterOfMassTransform().inverse() * frameW;
  if (auto* cj = dynamic_cast<ConfigurableJoint*>(&J)) {
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(ra, rbB, frameA, frameB, RO_XYZ);
    const int lin[3] = {cj->xMotion, cj->yMotion, cj->zMotion};
    const int angm[3] = {cj->angularXMotion, cj->angularYMotion, cj->angularZMotion};
    for (int i = 0; i < 3; ++i) {
      float lo, hi;
      motionLimits(lin[i], cj->linearLimit, lo, hi);
      c->setLimit(i, lo, hi);
      motionLimits(angm[i], cj->angularLimit * kDeg2Rad, lo, hi);
      c->setLimit(i + 3, lo, hi);
    }
    j.constraint = std::move(c);
  } else {
    auto* hj = static_cast<HingeJoint*>(&J);
    auto c = std::make_unique<btHingeConstraint>(ra, rbB, frameA, frameB, false);
    if (hj->useLimits) c->setLimit(hj->minAngle * kDeg2Rad, hj->maxAngle * kDeg2Rad);
    j.constraint = std::move(c);
  }
  dyn->addConstraint(j.constraint.get(), B && !J.enableCollision);
  j.a = &A;
  j.b = B;
  if (B && !J.enableCollision) joined.insert(pairKey(A.id, B->id));
  ra.activate(true);
  if (B) B->body->activate(true);
  j.applied = JointState{{1e30f, 0, 0}, {}, {}};
}

void PhysicsWorld::Impl::syncJoints() {
  for (auto& [id, j] : joints) {
    if (!j->constraint) continue;
    JointState want;
    if (ConfigurableJoint* cj = j->configurable) {
      // The drive itself acts in the pre-tick; a new target only has to wake the bodies.
      want = {cj->targetPosition, cj->positionSpring, cj->positionDamper};
      if (want == j->applied) continue;
    } else if (HingeJoint* hj = j->hinge) {
      want = {{hj->useLimits ? 1.0f : 0.0f, hj->minAngle, hj->maxAngle}, {}, {}};
      if (want == j->applied) continue;
      auto* c = static_cast<btHingeConstraint*>(j->constraint.get());
      if (hj->useLimits)
        c->setLimit(hj->minAngle * kDeg2Rad, hj->maxAngle * kDeg2Rad);
      else
        c->setLimit(1, -1);
    }
    j->applied = want;
    if (j->a && j->a->body) j->a->body->activate(true);
    if (j->b && j->b->body) j->b->body->activate(true);
  }
}

// ---------------------------------------------------------------------------------------
// Per-step sync with the scene

void PhysicsWorld::Impl::syncPoses() {
  for (auto& [id, bp] : bodies) {
    BodyRec& b = *bp;
    if (!b.body) continue;
    Pose P = objectPose(b.rb->object());
    if (P == b.lastPose) continue;
    btTransform t = P.bt() * b.offset;
    b.body->setWorldTransform(t);
    if (b.dynamic()) {
      // Moved from outside: a teleport.
      b.body->setInterpolationWorldTransform(t);
      b.body->activate(true);
    }
    dyn->updateSingleAabb(b.body.get());
    b.lastPose = P;
  }
  for (auto& [id, rp] : colliders) {
    ColliderRec& r = *rp;
    if (!r.object) continue;
    Pose p = colliderPose(*r.c);
    if (p == r.lastPose) continue;
    if (!r.c->isTrigger && !r.moving) {
      // A static collider that moves (a tween) is simulated as kinematic from now on, so that
      // what it pushes gets its velocity.
      Pose before = r.lastPose;
      r.moving = true;
      placeStandalone(r);
      r.object->setInterpolationWorldTransform(before.bt());
    } else {
      r.object->setWorldTransform(p.bt());
      dyn->updateSingleAabb(r.object.get());
    }
    r.lastPose = p;
  }
}

void PhysicsWorld::Impl::syncAll() {
  prepare();
  // A joint given another connected body at run time is made again.
  for (auto& [id, j] : joints) {
    RigidBody* want = j->j->connectedBody.get();
    RigidBody* have = j->b ? j->b->rb : nullptr;
    if (j->constraint && want != have) {
      j->dirty = true;
      structureDirty = true;
    }
  }
  for (auto& [id, rp] : colliders) {
    ColliderRec& r = *rp;
    bool convexOnly = r.body && !r.c->isTrigger;
    if (!(keyOf(*r.c, convexOnly) == r.key)) {
      structureDirty = true;
      break;
    }
  }
  for (auto& [id, b] : bodies) syncBodyFields(*b);
  prepare();
  syncPoses();
  syncJoints();
}

void PhysicsWorld::Impl::writeBack() {
  std::vector<BodyRec*> order;
  order.reserve(bodies.size());
  for (auto& [id, b] : bodies)
    if (b->body && b->dynamic()) order.push_back(b.get());
  // Parents first: a child's world pose is set through its parent's.
  std::stable_sort(order.begin(), order.end(), [](const BodyRec* a, const BodyRec* b) { return a->depth < b->depth; });
  for (BodyRec* b : order) {
    btTransform t = b->body->getWorldTransform() * b->offset.inverse();
    Transform& tr = b->rb->transform();
    tr.setPosition(fromBt(t.getOrigin()));
    tr.setRotation(fromBt(t.getRotation()).normalized());
    b->lastPose = objectPose(b->rb->object());
  }
}

// ---------------------------------------------------------------------------------------
// Bullet step callbacks

void PhysicsWorld::Impl::preTick(float dt) {
  driveJoints(dt);
  for (auto& [id, bp] : bodies) {
    BodyRec& b = *bp;
    if (!b.body || !b.dynamic() || !b.body->isActive()) continue;
    const RigidBody& rb = *b.rb;
    btVector3 v = b.body->getLinearVelocity() * b.body->getLinearFactor();
    btVector3 w = b.body->getAngularVelocity() * b.body->getAngularFactor();
    if (rb.drag > 0) v *= 1.0f / (1.0f + dt * rb.drag);
    if (rb.angularDrag > 0) w *= 1.0f / (1.0f + dt * rb.angularDrag);
    float maxW = rb.maxAngularVelocity;
    if (maxW >= 0 && w.length2() > maxW * maxW) w *= maxW / w.length();
    b.body->setLinearVelocity(v);
    b.body->setAngularVelocity(w);
  }
}

void PhysicsWorld::Impl::driveJoints(float h) {
  // Position drives as implicit springs and dampers on the relative motion of the two anchors,
  // along each axis of the joint frame. Solving the spring implicitly (with the external
  // forces of this step included) keeps any stiffness stable; Bullet's own spring is explicit
  // and explodes past about m / (16 h²).
  for (auto& [id, jp] : joints) {
    JointRec& j = *jp;
    ConfigurableJoint* cj = j.configurable;
    if (!cj || !j.constraint || !j.a || !j.a->body) continue;
    const Vec3& K = cj->positionSpring;
    const Vec3& Dm = cj->positionDamper;
    if (K.x <= 0 && K.y <= 0 && K.z <= 0 && Dm.x <= 0 && Dm.y <= 0 && Dm.z <= 0) continue;
    auto* c = static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get());
    btRigidBody* A = j.a->body.get();
    btRigidBody* B = j.b && j.b->body ? j.b->body.get() : nullptr;
    btTransform wa = A->getCenterOfMassTransform() * c->getFrameOffsetA();
    btVector3 pb =
        B ? (B->getCenterOfMassTransform() * c->getFrameOffsetB()).getOrigin()
          : (btTypedConstraint::getFixedBody().getCenterOfMassTransform() * c->getFrameOffsetB()).getOrigin();
    btVector3 pa = wa.getOrigin();
    float invA = A->getInvMass(), invB = B ? B->getInvMass() : 0.0f;
    if (invA + invB <= 0) continue;
    float m = 1.0f / (invA + invB);
    btVector3 ra = pa - A->getCenterOfMassPosition();
    btVector3 va = A->getVelocityInLocalPoint(ra);
    btVector3 rb = B ? pb - B->getCenterOfMassPosition() : btVector3(0, 0, 0);
    btVector3 vb = B ? B->getVelocityInLocalPoint(rb) : btVector3(0, 0, 0);
    btVector3 aExt = (B ? B->getTotalForce() * invB : btVector3(0, 0, 0)) - A->getTotalForce() * invA;
    for (int i = 0; i < 3; ++i) {
      float k = std::max(0.0f, component(K, i)), d = std::max(0.0f, component(Dm, i));
      if (k <= 0 && d <= 0) continue;
      btVector3 axis = wa.getBasis().getColumn(i);
      float x = (pb - pa).dot(axis) - (k > 0 ? component(cj->targetPosition, i) : 0.0f);
      float v = (vb - va).dot(axis);
      float a = aExt.dot(axis);
      float denom = 1 + h * d / m + h * h * k / m;
      float vFinal = (v + h * a - h * k * x / m) / denom;
      btVector3 impulse = axis * ((vFinal - v - h * a) * m);
      if (B) B->applyImpulse(impulse, rb);
      A->applyImpulse(-impulse, ra);
    }
  }
}

void PhysicsWorld::Impl::postTick() {
  // The clamp again after the solver, so that what is read back never exceeds it.
  for (auto& [id, bp] : bodies) {
    BodyRec& b = *bp;
    if (!b.body || !b.dynamic()) continue;
    float maxW = b.rb->maxAngularVelocity;
    btVector3 w = b.body->getAngularVelocity();
    if (maxW >= 0 && w.length2() > maxW * maxW) b.body->setAngularVelocity(w * (maxW / w.length()));
  }
}

// ---------------------------------------------------------------------------------------
// Filtering

bool PhysicsWorld::Impl::collidersMayTouch(const ColliderRec& a, const ColliderRec& b) const {
  if (!layersCollide(a.c->object().layer(), b.c->object().layer())) return false;
  return ignored.empty() || !ignored.count(pairKey(a.id, b.id));
}

bool PhysicsWorld::Impl::objectsMayTouch(const Owner& a, const Owner& b) const {
  BodyRec* ba = bodyOf(a);
  BodyRec* bb = bodyOf(b);
  if ((!ba && !bb) || ba == bb) return false;
  bool trigger = (a.collider && a.collider->c->isTrigger) || (b.collider && b.collider->c->isTrigger);
  // Two solid sides need a dynamic body between them; triggers need any body.
  if (!trigger && !((a.body && a.body->dynamic()) || (b.body && b.body->dynamic()))) return false;
  if (ba && bb && !joined.empty() && joined.count(pairKey(ba->id, bb->id))) return false;
  std::uint32_t la = a.collider ? static_cast<std::uint32_t>(a.collider->layerBit()) : a.body->layerBits();
  std::uint32_t lb = b.collider ? static_cast<std::uint32_t>(b.collider->layerBit()) : b.body->layerBits();
  std::uint32_t reach = 0;
  for (std::uint32_t bits = la; bits; bits &= bits - 1)
    reach |= layerMask[static_cast<std::size_t>(__builtin_ctz(bits))];
  if (!(reach & lb)) return false;
  if (!ignored.empty()) {
    const ColliderRec* ca = a.collider ? a.collider : (a.body->children.size() == 1 ? a.body->children[0] : nullptr);
    const ColliderRec* cb = b.collider ? b.collider : (b.body->children.size() == 1 ? b.body->children[0] : nullptr);
    if (ca && cb && ignored.count(pairKey(ca->id, cb->id))) return false;
  }
  return true;
}

void PhysicsWorld::Impl::filterManifolds() {
  // Bodies with several colliders: the object-level test above lets the pair through if any
  // of their colliders may touch; here the contacts of the colliders that may not go.
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const Owner* o0 = ownerOf(m->getBody0());
    const Owner* o1 = ownerOf(m->getBody1());
    bool multi0 = o0->body && o0->body->children.size() > 1;
    bool multi1 = o1->body && o1->body->children.size() > 1;
    if (!multi0 && !multi1) continue;
    const btManifoldPoint& pt = m->getContactPoint(0);
    ColliderRec* c0 = colliderAt(*o0, pt.m_index0);
    ColliderRec* c1 = colliderAt(*o1, pt.m_index1);
    if (!c0 || !c1 || !collidersMayTouch(*c0, *c1)) m->clearManifold();
  }
}

// ---------------------------------------------------------------------------------------
// Contact events

void PhysicsWorld::Impl::collectContacts() {
  std::map<std::uint64_t, Touch> now;
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    const btManifoldPoint* pt = nullptr;
    for (int k = 0; k < points && !pt; ++k)
      if (m->getContactPoint(k).getDistance() < kTouchDistance) pt = &m->getContactPoint(k);
    if (!pt) continue;
    const Owner* o0 = ownerOf(m->getBody0());
    const Owner* o1 = ownerOf(m->getBody1());
    ColliderRec* c0 = colliderAt(*o0, pt->m_index0);
    ColliderRec* c1 = colliderAt(*o1, pt->m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    if (!objectsMayTouch(*o0, *o1) || !collidersMayTouch(*c0, *c1)) continue;
    std::uint64_t key = pairKey(c0->id, c1->id);
    if (now.count(key)) continue;
    Touch t;
    t.trigger = c0->c->isTrigger || c1->c->isTrigger;
    t.point = fromBt(pt->getPositionWorldOnB());
    // Bullet's normal points from body 1 toward body 0; the key's first side is the smaller id.
    Vec3 normal = fromBt(pt->m_normalWorldOnB);
    t.normal = c0->id < c1->id ? normal : -normal;
    now.emplace(key, t);
  }
  std::vector<PendingEvent> events;
  auto split = [](std::uint64_t key, PendingEvent& e) {
    e.a = static_cast<std::uint32_t>(key >> 32);
    e.b = static_cast<std::uint32_t>(key & 0xffffffffu);
  };
  for (auto& [key, t] : touching) {
    auto it = now.find(key);
    if (it != now.end() && it->second.trigger == t.trigger) continue;
    PendingEvent e;
    split(key, e);
    e.trigger = t.trigger;
    e.enter = false;
    e.touch = t;
    events.push_back(e);
  }
  for (auto& [key, t] : now) {
    auto it = touching.find(key);
    if (it != touching.end() && it->second.trigger == t.trigger) continue;
    PendingEvent e;
    split(key, e);
    e.trigger = t.trigger;
    e.enter = true;
    e.touch = t;
    events.push_back(e);
  }
  touching = std::move(now);
  dispatch(events);
}

void PhysicsWorld::Impl::dispatch(std::vector<PendingEvent>& events) {
  if (events.empty() || engine.shuttingDown()) return;
  dispatchStack.push_back(&events);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].done) continue;
    events[i].done = true;
    raise(events[i]);
  }
  dispatchStack.pop_back();
}

namespace {

void deliver(Object& o, const Contact& c, bool trigger, bool enter) {
  // Objects on their way out (a scene unloading, a subtree being destroyed) hear nothing.
  for (const Object* p = &o; p; p = p->transform().parent())
    if (p->destroyed()) return;
  std::vector<Ref<Component>> targets;
  targets.reserve(o.components().size());
  for (auto& comp : o.components()) targets.push_back(comp->ref());
  for (auto& r : targets) {
    Component* comp = r.get();
    if (!comp || !comp->isActiveAndEnabled()) continue;
    if (trigger)
      enter ? comp->onTriggerEnter(c) : comp->onTriggerExit(c);
    else
      enter ? comp->onCollisionEnter(c) : comp->onCollisionExit(c);
  }
}

}  // namespace

void PhysicsWorld::Impl::raise(PendingEvent& e) {
  auto side = [&](std::uint32_t self, std::uint32_t other, const Vec3& normal) {
    auto is = colliders.find(self);
    auto io = colliders.find(other);
    if (is == colliders.end() || io == colliders.end()) return;
    ColliderRec& S = *is->second;
    ColliderRec& O = *io->second;
    Contact c;
    c.otherCollider = O.c;
    c.otherObject = &O.c->object();
    c.otherBodyObject = O.body ? &O.body->rb->object() : nullptr;
    c.point = e.touch.point;
    c.normal = normal;
    auto velocityAt = [&](const ColliderRec& r) {
      if (r.body && r.body->body) {
        btRigidBody& b = *r.body->body;
        return fromBt(b.getVelocityInLocalPoint(toBt(c.point) - b.getCenterOfMassPosition()));
      }
      return Vec3{};
    };
    c.relativeVelocity = velocityAt(S) - velocityAt(O);
    Object* own = &S.c->object();
    Object* bodyObject = S.body ? &S.body->rb->object() : nullptr;
    Ref<Object> bodyRef = bodyObject ? bodyObject->ref() : Ref<Object>();
    deliver(*own, c, e.trigger, e.enter);
    if (bodyRef && bodyRef.get() != own) deliver(*bodyRef, c, e.trigger, e.enter);
  };
  // The normal points from the other collider toward the receiver.
  e.stage = 1;
  side(e.a, e.b, e.touch.normal);
  if (e.skipB) return;
  e.stage = 2;
  side(e.b, e.a, -e.touch.normal);
}

void PhysicsWorld::Impl::endContactsOf(ColliderRec& r) {
  const std::uint32_t id = r.id;
  std::vector<PendingEvent> exits;
  std::set<std::uint64_t> settled;
  for (auto* list : dispatchStack)
    for (PendingEvent& e : *list) {
      if (e.a != id && e.b != id) continue;
      std::uint64_t key = pairKey(e.a, e.b);
      if (!e.done) {
        // Not yet raised: an entry is dropped, an exit is raised now while both sides exist.
        e.done = true;
        if (e.enter)
          settled.insert(key);
        else
          exits.push_back(e);
      } else if (e.enter && e.stage == 1 && !e.skipB) {
        // Being raised: the second side never hears of it; the first side hears the end.
        e.skipB = true;
        PendingEvent x = e;
        x.enter = false;
        x.done = false;
        x.stage = 0;
        x.skipB = true;
        exits.push_back(x);
        settled.insert(key);
      }
    }
  for (auto it = touching.begin(); it != touching.end();) {
    std::uint32_t a = static_cast<std::uint32_t>(it->first >> 32);
    std::uint32_t b = static_cast<std::uint32_t>(it->first & 0xffffffffu);
    if (a != id && b != id) {
      ++it;
      continue;
    }
    if (!settled.count(it->first)) {
      PendingEvent x;
      x.a = a;
      x.b = b;
      x.trigger = it->second.trigger;
      x.enter = false;
      x.touch = it->second;
      exits.push_back(x);
    }
    it = touching.erase(it);
  }
  for (auto& x : exits) x.done = false;
  dispatch(exits);
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->dyn->getGravity()); }

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->dyn->setGravity(toBt(g));
  for (auto& [id, b] : impl_->bodies)
    if (b->body) b->body->activate(true);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::error("ignoreLayerCollision: layers are 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  auto& m = impl_->layerMask;
  auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  if (ignore) {
    m[ua] &= ~(1u << b);
    m[ub] &= ~(1u << a);
  } else {
    m[ua] |= 1u << b;
    m[ub] |= 1u << a;
  }
  // Re-allowed pairs may be asleep against each other: wake everything so they meet now.
  if (!ignore)
    for (auto& [id, body] : impl_->bodies)
      if (body->body && body->dynamic()) body->body->activate(true);
}

bool PhysicsWorld::layersIgnored(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !impl_->layersCollide(a, b);
}

void PhysicsWorld::ignoreCollision(const Collider* a, const Collider* b, bool ignore) {
  if (!a || !b || a == b) return;
  auto idOf = [&](const Collider* c) {
    auto* m = const_cast<Collider*>(c);
    if (!m->id_) m->id_ = impl_->newId();
    return m->id_;
  };
  std::uint64_t key = pairKey(idOf(a), idOf(b));
  if (ignore) {
    impl_->ignored.insert(key);
  } else if (impl_->ignored.erase(key)) {
    for (const Collider* c : {a, b})
      if (c->rec_ && c->rec_->body && c->rec_->body->body) c->rec_->body->body->activate(true);
  }
}

bool PhysicsWorld::collisionIgnored(const Collider* a, const Collider* b) const {
  if (!a || !b || !a->id_ || !b->id_) return false;
  return impl_->ignored.count(pairKey(a->id_, b->id_)) > 0;
}

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, std::uint32_t m, bool t)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
  std::uint32_t mask;
  bool triggers;
  ColliderRec* hitRec = nullptr;

  bool accepts(const ColliderRec& r) const {
    if (r.c->isTrigger && !triggers) return false;
    return (mask >> r.c->object().layer()) & 1u;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Owner* o = ownerOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!o) return false;
    if (o->collider) return accepts(*o->collider);
    for (ColliderRec* c : o->body->children)
      if (c && accepts(*c)) return true;
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Owner* o = ownerOf(r.m_collisionObject);
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    ColliderRec* rec = o ? colliderAt(*o, child) : nullptr;
    if (!rec || !accepts(*rec)) return m_closestHitFraction;
    hitRec = rec;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

RaycastHit PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                                 bool hitTriggers) {
  RaycastHit hit;
  Vec3 dir = direction.normalized();
  if (dir.length() < 0.5f || !(maxDistance > 0)) return hit;
  float length = std::isfinite(maxDistance) ? maxDistance : kInfiniteRay;
  impl_->syncAll();
  btVector3 from = toBt(origin), to = toBt(origin + dir * length);
  RayCallback cb(from, to, layerMask, hitTriggers);
  impl_->dyn->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.hitRec) return hit;
  hit.hit = true;
  hit.point = fromBt(cb.m_hitPointWorld);
  hit.normal = fromBt(cb.m_hitNormalWorld).normalized();
  hit.distance = cb.m_closestHitFraction * length;
  hit.collider = cb.hitRec->c;
  hit.object = &hit.collider->object();
  hit.rigidbody = cb.hitRec->body ? cb.hitRec->body->rb : nullptr;
  hit.tag = hit.object->tag;
  return hit;
}

void PhysicsWorld::syncNow() { impl_->syncAll(); }

void PhysicsWorld::physicsStep(float dt) {
  if (!(dt > 0)) return;
  impl_->stepDt = dt;
  impl_->syncAll();
  impl_->dyn->stepSimulation(dt, 0, dt);
  ++steps_;
  lastDt_ = dt;
  impl_->writeBack();
  impl_->collectContacts();
}

void PhysicsWorld::addBody(RigidBody* b) {
  if (b->rec_) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = b;
  rec->id = impl_->newId();
  rec->owner.body = rec.get();
  b->rec_ = rec.get();
  impl_->bodies.emplace(rec->id, std::move(rec));
  impl_->structureDirty = true;
}

void PhysicsWorld::removeBody(RigidBody* b) {
  BodyRec* rec = b->rec_;
  if (!rec) return;
  impl_->dropJointsOf(*rec);
  impl_->dropBodyObject(*rec);
  for (auto& [id, c] : impl_->colliders)
    if (c->body == rec) {
      c->body = nullptr;
      c->childIndex = -1;
      c->placed = false;
    }
  for (auto& [id, j] : impl_->joints)
    if (j->a == rec || j->b == rec) j->dirty = true;
  b->rec_ = nullptr;
  impl_->bodies.erase(rec->id);
  impl_->structureDirty = true;
}

void PhysicsWorld::addCollider(Collider* c) {
  if (c->rec_) return;
  if (!c->id_) c->id_ = impl_->newId();
  auto rec = std::make_unique<ColliderRec>();
  rec->c = c;
  rec->id = c->id_;
  rec->owner.collider = rec.get();
  c->rec_ = rec.get();
  impl_->colliders.emplace(rec->id, std::move(rec));
  impl_->structureDirty = true;
}

void PhysicsWorld::removeCollider(Collider* c) {
  ColliderRec* rec = c->rec_;
  if (!rec) return;
  impl_->endContactsOf(*rec);
  rec = c->rec_;  // the exits may have run code; the record is still ours
  if (!rec) return;
  if (rec->body && rec->childIndex >= 0) {
    if (rec->childIndex < static_cast<int>(rec->body->children.size()))
      rec->body->children[static_cast<std::size_t>(rec->childIndex)] = nullptr;
    rec->body->dirty = true;
  }
  impl_->dropStandalone(*rec);
  if (rec->shape) impl_->deadShapes.push_back(std::move(rec->shape));
  if (rec->mesh) impl_->deadMeshes.push_back(std::move(rec->mesh));
  if (rec->edges) impl_->deadEdges.push_back(std::move(rec->edges));
  c->rec_ = nullptr;
  impl_->colliders.erase(rec->id);
  impl_->structureDirty = true;
}

void PhysicsWorld::forgetCollider(Collider* c) {
  if (!c->id_) return;
  const std::uint32_t id = c->id_;
  std::erase_if(impl_->ignored, [id](std::uint64_t k) {
    return static_cast<std::uint32_t>(k >> 32) == id || static_cast<std::uint32_t>(k & 0xffffffffu) == id;
  });
}

void PhysicsWorld::addJoint(Joint* j) {
  if (j->rec_) return;
  auto rec = std::make_unique<JointRec>();
  rec->j = j;
  rec->configurable = dynamic_cast<ConfigurableJoint*>(j);
  rec->hinge = dynamic_cast<HingeJoint*>(j);
  rec->id = impl_->newId();
  j->rec_ = rec.get();
  impl_->joints.emplace(rec->id, std::move(rec));
  impl_->structureDirty = true;
}

void PhysicsWorld::removeJoint(Joint* j) {
  JointRec* rec = j->rec_;
  if (!rec) return;
  impl_->dropJoint(*rec);
  j->rec_ = nullptr;
  impl_->joints.erase(rec->id);
}

void PhysicsWorld::jointChanged(Joint* j) {
  if (!j->rec_) return;
  impl_->prepare();
  impl_->syncJoints();
}

void PhysicsWorld::colliderChanged(Collider* c) {
  if (c->rec_) impl_->structureDirty = true;
}

}  // namespace sl
