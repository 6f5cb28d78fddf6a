// The physics world on Bullet: construction, the step, registration of components, the
// layer matrix and ray queries. The rest lives beside it behind world_impl.h: shapes,
// bodies, joints, synchronisation with the scene, contacts. See docs/physics.md.
#include "engine/physics/physics_world.h"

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

// Bullet casts between two end points, so a ray with an infinite maxDistance gets this length. A
// finite maxDistance is used as given, even a longer one.
constexpr float kInfiniteRay = 1.0e4f;

// Keeps a record list in id order, as the maps iterate: the sync visits them in that order.
template <class Rec>
void insertById(std::vector<Rec*>& list, Rec* r) {
  // A record can belong in the middle, since a collider keeps its id while it is unregistered: id
  // 5 coming back to a list of 3, 7, 9 goes in before 7.
  auto at =
      std::lower_bound(list.begin(), list.end(), r->id, [](const Rec* a, std::uint32_t id) { return a->id < id; });
  list.insert(at, r);
}
template <class Rec>
void eraseById(std::vector<Rec*>& list, const Rec* r) {
  // The search reads r->id, so the record must still be alive here; the maps drop it afterwards.
  auto at =
      std::lower_bound(list.begin(), list.end(), r->id, [](const Rec* a, std::uint32_t id) { return a->id < id; });
  if (at != list.end() && *at == r) list.erase(at);
}

// Friction 0.2 against 0.6 gives 0.4, in place of Bullet's default product.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// The world's user info is the Impl, handed over with setInternalTickCallback in the constructor.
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
  gContactAddedCallback = &contactAdded;  // only called for objects that ask (triangle meshes)
  config = std::make_unique<btDefaultCollisionConfiguration>();
  // The dynamics world keeps plain pointers to these parts, so they are made before it and must
  // outlive it.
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
  // The last argument picks the slot: true runs before the tick, false after it.
  dyn->setInternalTickCallback(&preTickCallback, this, true);
  dyn->setInternalTickCallback(&postTickCallback, this, false);
  layerMask.fill(~0u);
  engine.trackMoves();
}

// Constraints go first because they refer to Bullet bodies. Clearing each component's rec_ lets
// one that outlives this world call the remove functions harmlessly: they return on null.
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
  bodyList.clear();
  colliderList.clear();
  bodies.clear();
  colliders.clear();
  // Reset by hand: members die in reverse order of declaration, which would free the pair filter
  // and the parked shapes before the world that points to them.
  dyn.reset();
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {}

// Defined here because destroying the unique_ptr needs the full Impl type, which the public header
// only declares.
PhysicsWorld::~PhysicsWorld() = default;

// With a record still registered nothing is replaced, as the old Impl's destructor would cut that
// component off from the simulation. The step count and last step length sit outside Impl and
// carry on.
void PhysicsWorld::sceneUnloaded() {
  if (!impl_->bodies.empty() || !impl_->colliders.empty() || !impl_->joints.empty()) return;
  // What the world was told (gravity, which layers meet) stays; only Bullet's state is new.
  const btVector3 g = impl_->dyn->getGravity();
  // Taken by value, since the assignment below destroys the Impl they come from.
  const auto masks = impl_->layerMask;
  const float stepDt = impl_->stepDt;
  impl_ = std::make_unique<Impl>(*this);
  impl_->dyn->setGravity(g);
  impl_->layerMask = masks;
  impl_->stepDt = stepDt;
}

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->dyn->getGravity()); }

// A step leaves sleeping bodies where they are, so the built ones are woken to meet the new
// gravity.
void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->dyn->setGravity(toBt(g));
  for (auto& [id, b] : impl_->bodies)
    if (b->body) b->body->activate(true);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  // Outside 0..31 the index would leave the array and the shift would be undefined, so the call is
  // logged and the matrix stays as it was.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::error("ignoreLayerCollision: layers are 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  auto& m = impl_->layerMask;
  auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  if (ignore) {
    // Both halves are written so that the matrix reads the same in either order: ignoring 3 and 5
    // clears bit 5 of entry 3 and bit 3 of entry 5.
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
  // Ids are given on demand, 0 meaning none yet, so a pair can be ignored before either collider
  // is registered. addCollider keeps an id it finds, so the entry holds through disabling and
  // enabling.
  auto idOf = [&](const Collider* c) {
    auto* m = const_cast<Collider*>(c);
    if (!m->id_) m->id_ = impl_->newId();
    return m->id_;
  };
  // pairKey puts the smaller id in the upper half, so (7, 3) and (3, 7) make the same key.
  std::uint64_t key = pairKey(idOf(a), idOf(b));
  if (ignore) {
    impl_->ignored.insert(key);
  } else if (impl_->ignored.erase(key)) {
    // Reached only if an entry was really removed. Bodies asleep against each other are woken so
    // that the pair is looked at again; a collider without a body has nothing to wake.
    for (const Collider* c : {a, b})
      if (c->rec_ && c->rec_->body && c->rec_->body->body) c->rec_->body->body->activate(true);
  }
}

bool PhysicsWorld::collisionIgnored(const Collider* a, const Collider* b) const {
  if (!a || !b || !a->id_ || !b->id_) return false;
  return impl_->ignored.count(pairKey(a->id_, b->id_)) > 0;
}

namespace {

// Filters twice: needsCollision rules out whole Bullet objects before the exact test, then
// addSingleResult checks the one collider that was hit, because a compound may mix accepted and
// refused children.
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
    // One accepted child is enough to test the compound. Entries are null where a collider was
    // removed and the body is not rebuilt yet.
    for (ColliderRec* c : o->body->children)
      if (c && accepts(*c)) return true;
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Owner* o = ownerOf(r.m_collisionObject);
    // For a compound Bullet reports the child's index in m_triangleIndex. Without shape info 0
    // will do, as a standalone collider or a body with a single direct shape ignores the index.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    ColliderRec* rec = o ? colliderAt(*o, child) : nullptr;
    // Returning the current fraction leaves the ray at its length, so a refused collider does not
    // hide one behind it.
    if (!rec || !accepts(*rec)) return m_closestHitFraction;
    // Bullet reports only hits no farther than the closest so far, so the last record stored
    // belongs to the final hit.
    hitRec = rec;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

RaycastHit PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                                 bool hitTriggers) {
  RaycastHit hit;
  Vec3 dir = direction.normalized();
  // A normalized direction has length near 1, so a short one means there was no direction to
  // follow. The negated comparison also turns away a NaN distance.
  if (dir.length() < 0.5f || !(maxDistance > 0)) return hit;
  float length = std::isfinite(maxDistance) ? maxDistance : kInfiniteRay;
  // Objects moved since the last step are placed first, so the ray meets them where they are now;
  // changed body fields wait for the step.
  impl_->syncQuery();
  btVector3 from = toBt(origin), to = toBt(origin + dir * length);
  RayCallback cb(from, to, layerMask, hitTriggers);
  impl_->dyn->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.hitRec) return hit;
  hit.hit = true;
  hit.point = fromBt(cb.m_hitPointWorld);
  hit.normal = fromBt(cb.m_hitNormalWorld).normalized();
  // The fraction runs from 0 to 1 along the cast: 0.25 of a ray of length 20 is a distance of 5.
  hit.distance = cb.m_closestHitFraction * length;
  hit.collider = cb.hitRec->c;
  hit.object = &hit.collider->object();
  hit.rigidbody = cb.hitRec->body ? cb.hitRec->body->rb : nullptr;
  hit.tag = hit.object->tag;
  return hit;
}

void PhysicsWorld::syncNow() { impl_->syncAll(); }

// The counts differ by design: a body with three solid colliders is one Bullet object but three
// collider records.
PhysicsWorld::Census PhysicsWorld::census() const {
  Census c;
  c.bulletObjects = static_cast<std::size_t>(impl_->dyn->getNumCollisionObjects());
  c.constraints = static_cast<std::size_t>(impl_->dyn->getNumConstraints());
  c.colliders = impl_->colliders.size();
  c.bodies = impl_->bodies.size();
  c.joints = impl_->joints.size();
  return c;
}

// The order matters: the scene goes in, Bullet steps, poses come out, and only then are contacts
// collected, so code run by them finds objects where the step left them. A zero, negative or NaN
// dt does nothing.
void PhysicsWorld::physicsStep(float dt) {
  if (!(dt > 0)) return;
  impl_->stepDt = dt;
  impl_->syncAll();
  // With 0 substeps Bullet takes exactly one step of length dt and carries no remainder over to
  // the next call.
  impl_->dyn->stepSimulation(dt, 0, dt);
  ++steps_;
  lastDt_ = dt;
  impl_->writeBack();
  impl_->collectContacts();
}

// Only the record is made here; its Bullet body stays null until the raised structureDirty flag is
// acted on. A second call for the same component returns at once.
void PhysicsWorld::addBody(RigidBody* b) {
  if (b->rec_) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = b;
  rec->id = impl_->newId();
  rec->owner.body = rec.get();
  b->rec_ = rec.get();
  insertById(impl_->bodyList, rec.get());
  impl_->onObject[&b->object()].bodies.push_back(rec.get());
  // Makes the next syncPoses look at the full lists instead of the moved objects alone.
  ++impl_->layoutChanges;
  // Ownership moves to the map but the record stays at its address, so the plain pointers stored
  // above remain good.
  impl_->bodies.emplace(rec->id, std::move(rec));
  impl_->structureDirty = true;
}

// Joints are dropped before the Bullet body they hold on to, and the record is erased last because
// the steps before it still read it.
void PhysicsWorld::removeBody(RigidBody* b) {
  BodyRec* rec = b->rec_;
  if (!rec) return;
  impl_->dropJointsOf(*rec);
  impl_->dropBodyObject(*rec);
  for (auto& [id, c] : impl_->colliders)
    if (c->body == rec) {
      // The colliders outlive the body: they are cut loose and marked unplaced, to be given a
      // place again when the structure is next prepared.
      c->body = nullptr;
      c->childIndex = -1;
      c->placed = false;
    }
  for (auto& [id, j] : impl_->joints)
    if (j->a == rec || j->b == rec) j->dirty = true;
  b->rec_ = nullptr;
  eraseById(impl_->bodyList, rec);
  impl_->forget(&b->object(), rec);
  impl_->bodies.erase(rec->id);
  impl_->structureDirty = true;
}

void PhysicsWorld::addCollider(Collider* c) {
  if (c->rec_) return;
  // An id from an earlier registration or from ignoreCollision is kept, so ignored pairs still
  // match and the collider returns to its old place in the order.
  if (!c->id_) c->id_ = impl_->newId();
  auto rec = std::make_unique<ColliderRec>();
  rec->c = c;
  rec->id = c->id_;
  rec->owner.collider = rec.get();
  c->rec_ = rec.get();
  insertById(impl_->colliderList, rec.get());
  impl_->onObject[&c->object()].colliders.push_back(rec.get());
  ++impl_->layoutChanges;
  impl_->colliders.emplace(rec->id, std::move(rec));
  impl_->structureDirty = true;
}

void PhysicsWorld::removeCollider(Collider* c) {
  ColliderRec* rec = c->rec_;
  if (!rec) return;
  impl_->endContactsOf(*rec);
  rec = c->rec_;  // the exits may have run code; the record is still ours
  if (!rec) return;
  // The slot is emptied, not erased, so the other indices still match the compound: taking child 1
  // of 0, 1, 2 leaves 2 where it was until the rebuild.
  if (rec->body && rec->childIndex >= 0) {
    if (rec->childIndex < static_cast<int>(rec->body->children.size()))
      rec->body->children[static_cast<std::size_t>(rec->childIndex)] = nullptr;
    rec->body->dirty = true;
  }
  impl_->dropStandalone(*rec);
  // Parked instead of freed: the body's compound may point to the shape until it is rebuilt, and a
  // mesh shape in turn points to its triangles and edge data.
  if (rec->shape) impl_->deadShapes.push_back(std::move(rec->shape));
  if (rec->mesh) impl_->deadMeshes.push_back(std::move(rec->mesh));
  if (rec->edges) impl_->deadEdges.push_back(std::move(rec->edges));
  c->rec_ = nullptr;
  eraseById(impl_->colliderList, rec);
  impl_->forget(&c->object(), rec);
  impl_->colliders.erase(rec->id);
  impl_->structureDirty = true;
}

void PhysicsWorld::forgetCollider(Collider* c) {
  if (!c->id_) return;
  const std::uint32_t id = c->id_;
  std::erase_if(impl_->ignored, [id](std::uint64_t k) {
    // The id can sit in either half of a key: 7 is the lower half when paired with 3, the upper
    // when paired with 9.
    return static_cast<std::uint32_t>(k >> 32) == id || static_cast<std::uint32_t>(k & 0xffffffffu) == id;
  });
}

void PhysicsWorld::addJoint(Joint* j) {
  if (j->rec_) return;
  auto rec = std::make_unique<JointRec>();
  rec->j = j;
  // A failed cast leaves null, so these two pointers tell the joint's kind from here on.
  rec->configurable = dynamic_cast<ConfigurableJoint*>(j);
  rec->hinge = dynamic_cast<HingeJoint*>(j);
  rec->id = impl_->newId();
  j->rec_ = rec.get();
  impl_->joints.emplace(rec->id, std::move(rec));
  impl_->structureDirty = true;
}

// The constraint is taken out at once, so unlike in removeBody no structure flag is needed.
void PhysicsWorld::removeJoint(Joint* j) {
  JointRec* rec = j->rec_;
  if (!rec) return;
  impl_->dropJoint(*rec);
  j->rec_ = nullptr;
  impl_->joints.erase(rec->id);
}

void PhysicsWorld::jointChanged(Joint* j) {
  if (!j->rec_) return;
  // Applied now instead of at the next step. The structure is prepared first, as in syncAll, so
  // that syncJoints works on current constraints.
  impl_->prepare();
  impl_->syncJoints();
}

void PhysicsWorld::colliderChanged(Collider* c) {
  // Only raises the flag, so several changes in a row cost one rebuild. An unregistered collider
  // needs none, as addCollider raises it too.
  if (c->rec_) impl_->structureDirty = true;
}

}  // namespace sl
