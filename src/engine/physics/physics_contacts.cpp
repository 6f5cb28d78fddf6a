// Contacts: the mesh-edge and round-body contact fixes, the pair filters (layer matrix,
// ignored pairs, joined bodies) and the entry/exit events derived from touching pairs.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <set>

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

// Contacts on a triangle mesh take the mesh's smooth normal at shared edges: without it a
// body sliding over a flat mesh is kicked up at every triangle edge. A round body's contact
// (sphere; capsule or cylinder on its side) is then also moved to its lowest point along that
// normal: left at the edge, it sits off-centre on the turning surface, and a rolling wheel is
// braked and thrown up at each seam.
bool isRound(const btCollisionShape* shape) {
  const int type = shape->getShapeType();
  return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == CYLINDER_SHAPE_PROXYTYPE;
}

// The face of a triangle, a box or a static hull that a contact normal meets square on: a
// point of its plane.
bool flatFace(const btCollisionObjectWrapper* flat, const btVector3& up, const btVector3& near, btVector3& planePoint) {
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
  if (shape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
    const Owner* owner = ownerOf(flat->getCollisionObject());
    if (!owner || !owner->collider) return false;
    for (const auto& f : owner->collider->faces) {
      const btVector3 n(f[0], f[1], f[2]);
      const btVector3 w = t.getBasis() * n;
      if (up.dot(w) >= 0.9999f) {
        // The point of the plane nearest the body: a far one turns a hair of tilt into depth.
        const btVector3 onPlane = t * (n * f[3]);
        planePoint = near - w * w.dot(near - onPlane);
        return true;
      }
    }
    return false;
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
  if (!flatFace(flat, up, other->getWorldTransform().getOrigin(), planePoint))
    return;  // an edge or corner contact: left as it is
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

// Ground of convex pieces: a round body crossing the seam to the next piece touches that
// piece's corner, and the tilted contact brakes it and throws it up. When the body's lowest
// point is not below the plane of the piece's face nearest that contact (the pieces meet
// flush, or the body is over the top), the contact is taken square on that face instead.
// A real step, higher than the tolerance, keeps its corner.
constexpr btScalar kSeamTolerance = 0.02f;

void smoothHullSeam(btManifoldPoint& cp, const btCollisionObjectWrapper* hull, const btCollisionObjectWrapper* round,
                    bool roundIsA) {
  const Owner* owner = ownerOf(hull->getCollisionObject());
  if (!owner || !owner->collider || owner->collider->faces.empty()) return;
  const btVector3 up = roundIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;  // out of the hull
  const btTransform& t = hull->getWorldTransform();
  btScalar best = 0.5f;  // at most 60 degrees off
  btVector3 face, planePoint;
  for (const auto& f : owner->collider->faces) {
    const btVector3 n(f[0], f[1], f[2]);
    const btVector3 w = t.getBasis() * n;
    const btScalar d = w.dot(up);
    if (d >= 0.9999f) return;  // square on a face already
    if (d > best) {
      best = d;
      face = w;
      planePoint = t * (n * f[3]);
    }
  }
  if (best <= 0.5f) return;
  const auto* convex = static_cast<const btConvexShape*>(round->getCollisionShape());
  const btTransform& rt = round->getWorldTransform();
  const btVector3 lowest = rt * convex->localGetSupportingVertex(rt.getBasis().transpose() * -face);
  if (face.dot(lowest - planePoint) < -kSeamTolerance) return;
  cp.m_normalWorldOnB = roundIsA ? face : -face;
}

// A triangle mesh has no inside: a body whose centre has gone under a face is pushed on
// through it. When that centre is inside solid ground (under a profile mesh) the contact is
// turned to push it back out through the face, from the body's deepest point.
void pushOutOfSolid(btManifoldPoint& cp, const btCollisionObjectWrapper* tri, const btCollisionObjectWrapper* other,
                    bool triIsA) {
  const Owner* owner = ownerOf(tri->getCollisionObject());
  if (!owner || !owner->collider || owner->collider->solidSide == 0) return;
  if (!other->getCollisionShape()->isConvex()) return;
  const auto* triangle = static_cast<const btTriangleShape*>(tri->getCollisionShape());
  const btTransform& t = tri->getWorldTransform();
  const btVector3 a = t * triangle->m_vertices1[0], b = t * triangle->m_vertices1[1], c = t * triangle->m_vertices1[2];
  btVector3 n = (b - a).cross(c - a);
  if (n.length2() < 1e-12f) return;
  n = n.normalized() * owner->collider->solidSide;
  const btTransform& ot = other->getWorldTransform();
  const btVector3 centre = ot.getOrigin();
  if (n.dot(centre - a) >= 0) return;                             // in front of the face: the usual contact is right
  if (!owner->collider->insideSolid(t.invXform(centre))) return;  // beside a step, in the air
  const auto* convex = static_cast<const btConvexShape*>(other->getCollisionShape());
  const btVector3 deepest = ot * convex->localGetSupportingVertex(ot.getBasis().transpose() * -n);
  const btScalar distance = n.dot(deepest - a);
  const btVector3 onFace = deepest - n * distance;
  cp.m_normalWorldOnB = triIsA ? -n : n;  // from B toward A
  cp.m_distance1 = distance;
  cp.m_positionWorldOnA = triIsA ? onFace : deepest;
  cp.m_positionWorldOnB = triIsA ? deepest : onFace;
  const btCollisionObjectWrapper* wa = triIsA ? tri : other;
  const btCollisionObjectWrapper* wb = triIsA ? other : tri;
  cp.m_localPointA = wa->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnA);
  cp.m_localPointB = wb->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnB);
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

bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1) {
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    pushOutOfSolid(cp, w1, w0, false);
  } else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    pushOutOfSolid(cp, w0, w1, true);
  }
  if (isRound(w0->getCollisionShape()) && w1->getCollisionShape()->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE)
    smoothHullSeam(cp, w1, w0, true);
  else if (isRound(w1->getCollisionShape()) && w0->getCollisionShape()->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE)
    smoothHullSeam(cp, w0, w1, false);
  if (isRound(w0->getCollisionShape()))
    settleRoundOnPlane(cp, w1, w0, true);
  else if (isRound(w1->getCollisionShape()))
    settleRoundOnPlane(cp, w0, w1, false);
  return false;
}

// The layer matrix, ignored pairs and the body rules, checked every step for every
// overlapping pair: a pair that may not touch loses its contact points at once.
void Dispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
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

// Bodies with several colliders lose the contacts of colliders that may not touch first.
void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  impl->filterManifolds();
  btDiscreteDynamicsWorld::solveConstraints(info);
}

bool BroadphaseFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Owner* a = ownerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  const Owner* b = ownerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return false;
  BodyRec* ba = bodyOf(*a);
  BodyRec* bb = bodyOf(*b);
  return (ba || bb) && ba != bb;
}

}  // namespace physics_detail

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

}  // namespace sl
