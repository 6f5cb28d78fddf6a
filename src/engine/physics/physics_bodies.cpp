// Bodies: building a body (direct shape or compound, inertia by volume), applying its
// fields, the kinematic switch, bringing new and changed records in, and the per-step
// velocity rules around the solver.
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

// The swept sphere's radius against the largest sphere inside the shape about its centre.
constexpr float kSweptShare = 0.8f;

// Given explicitly because Bullet's defaults would put a kinematic body in a group that never
// pairs with static or other kinematic objects.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;

// Number of ancestors: 0 for a root object, 2 for a grandchild.
int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.transform().parent(); p; p = p->transform().parent()) ++d;
  return d;
}

}  // namespace

// The nearest RigidBody going up from the collider's own object wins. One without a record is
// passed over and the search goes on upward; nullptr means the collider is static.
BodyRec* PhysicsWorld::Impl::owningBody(const Collider& c) const {
  for (const Object* o = &c.object(); o; o = o->transform().parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->rec_) return rb->rec_;
  return nullptr;
}

// The order matters: the world holds a bare pointer to the body, and the body one to the compound,
// so each is released before what it points at.
void PhysicsWorld::Impl::dropBodyObject(BodyRec& b) {
  if (b.body) dyn->removeRigidBody(b.body.get());
  b.body.reset();
  b.compound.reset();
}

// Builds the Bullet body anew from the colliders now assigned to it, carrying its velocity across.
// Joints go first because Bullet constraints refer to the body object about to be freed; prepare
// rebuilds joints once the bodies are done.
void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
  dropJointsOf(b);
  btVector3 v0(0, 0, 0), w0(0, 0, 0);
  bool had = b.body != nullptr;
  if (had) {
    v0 = b.body->getLinearVelocity();
    w0 = b.body->getAngularVelocity();
  }
  dropBodyObject(b);
  // prepare leaves null slots for colliders that moved or changed shape, and a collider already
  // given to another body must not have its index reset here.
  for (ColliderRec* c : b.children)
    if (c && c->body == &b) c->childIndex = -1;
  b.children.clear();
  for (auto& [id, r] : colliders)
    if (r->body == &b && !r->c->isTrigger && r->shape) {
      // childIndex is the position in children, and the compound below adds its shapes in that
      // same order, so a compound part number leads back to its collider.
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
    // The centre of mass is the volume-weighted mean of the collider positions: volumes 1 at x = 0
    // and 3 at x = 4 give 12 / 4 = 3. With no volume it falls back to the object's origin.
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
    // offset leads from the object's pose to the frame Bullet simulates. Here that is the
    // collider's own frame; for a compound it is the object's axes with the origin at the centre
    // of mass.
    b.offset = local[0];
    btVector3 principal;
    b.children[0]->shape->calculateLocalInertia(1.0f, principal);
    // Kept per unit of mass, so a later change of mass needs a multiplication and no rebuild.
    b.inertiaPerMass = principal;
    shape = b.children[0]->shape.get();
  } else {
    b.offset = btTransform(btQuaternion::getIdentity(), toBt(com));
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    btMatrix3x3 inertia;
    inertia.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      btTransform t = local[i];
      // Bullet takes a body's origin as its centre of mass, so the children are shifted to put
      // that point at zero.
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
      // Turns the child's diagonal inertia from its own axes into the body's.
      btMatrix3x3 I = R * D * R.transpose();
      btVector3 d = t.getOrigin();
      btScalar dd = d.dot(d);
      btMatrix3x3 shift;
      // Parallel axis theorem: a share of 0.5 at d = (2, 0, 0) adds 0.5 * 4 = 2 about y and z, and
      // nothing about x.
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

  b.sweepRadius = kSweptShare * insideDistance(*shape, btVector3(0, 0, 0));

  // Bullet treats zero mass as immovable: wanted for a kinematic body, and kept from a dynamic one
  // by the floor.
  const float m = rb.isKinematic ? 0.0f : std::max(rb.mass, 1e-4f);
  btRigidBody::btRigidBodyConstructionInfo ci(m, nullptr, shape, b.inertiaPerMass * m);
  ci.m_startWorldTransform = P.bt() * b.offset;
  // A Bullet body carries a single friction and restitution, taken here from the first child;
  // without children they match the Collider defaults.
  ci.m_friction = b.children.empty() ? 0.6f : b.children[0]->c->friction;
  ci.m_restitution = b.children.empty() ? 0.0f : b.children[0]->c->bounciness;
  // Bullet's damping stays off because preTick applies drag itself; both together would slow the
  // body twice.
  ci.m_linearDamping = 0;
  ci.m_angularDamping = 0;
  b.body = std::make_unique<btRigidBody>(ci);
  b.body->setUserPointer(&b.owner);
  if (rb.isKinematic) {
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  }
  dyn->addRigidBody(b.body.get(), kGroup, kMask);
  // The fields that would ask for a kinematic switch or another rebuild are recorded as already
  // applied. Otherwise syncBodyFields would see a changed centre of mass, mark the body dirty
  // again and return before setting mass, gravity and freezes.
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

// Compares the component's fields with those last applied and passes differences on to Bullet, so
// gameplay can write plain fields at any time.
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
  // A new centre of mass moves the body's frame, which needs a full rebuild. That is left to
  // prepare, and applied stays as it was until then. A changed centerOfMass is ignored while the
  // automatic one is in use.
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
    // The flag matters besides the gravity value: without it Bullet hands the world's gravity back
    // whenever the body is added to the world again.
    if (want.useGravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(dyn->getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
  }
  // Factors per world axis, 0 where frozen: freezing only position z gives (1, 1, 0).
  btVector3 lin(want.freeze[0] ? 0 : 1, want.freeze[1] ? 0 : 1, want.freeze[2] ? 0 : 1);
  btVector3 ang(want.freeze[3] ? 0 : 1, want.freeze[4] ? 0 : 1, want.freeze[5] ? 0 : 1);
  body.setLinearFactor(lin);
  body.setAngularFactor(ang);
  // A frozen axis also stops what was already moving along it.
  body.setLinearVelocity(body.getLinearVelocity() * lin);
  body.setAngularVelocity(body.getAngularVelocity() * ang);
  applyCcd(b, want.ccd);
  // A sleeping body would not react to an axis being released, so a changed freeze wakes it.
  if (!want.kinematic && !(want.freeze == b.applied.freeze)) body.activate(true);
  b.applied = want;
}

void PhysicsWorld::Impl::applyCcd(BodyRec& b, bool tight) {
  // Every body sweeps a sphere inside its shape when a step moves it farther than that
  // sphere's radius: slower than that, the discrete test cannot miss a surface. A body that
  // asks for continuous collision sweeps from a quarter of it.
  const float r = b.sweepRadius;
  b.body->setCcdSweptSphereRadius(r);
  // With a sweep radius of 0.4, a step longer than 0.4 is swept, or longer than 0.1 when tight. A
  // threshold of 0 turns sweeping off.
  b.body->setCcdMotionThreshold(r > 0 ? (tight ? 0.25f * r : r) : 0);
}

namespace {

// Skips what the body may not touch (layer matrix, ignored pairs, joined bodies, triggers),
// other dynamic bodies, and surfaces it moves away from.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(PhysicsWorld::Impl& i, btRigidBody& b, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), impl(i), me(&b), owner(ownerOf(&b)) {}
  PhysicsWorld::Impl& impl;
  btRigidBody* me;
  const Owner* owner;
  btScalar allowedPenetration = 0;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Surfaces only: static and kinematic colliders. Two moving bodies meet in the discrete
    // test, and clamping a limb at a limb would stall a tumbling rider.
    if (other == me || !other->hasContactResponse() || !other->isStaticOrKinematicObject()) return false;
    const Owner* o = ownerOf(other);
    return o && impl.objectsMayTouch(*owner, *o);
  }
  // Returning 1 without calling the base class leaves the closest hit as it was, which drops this
  // one.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitCollisionObject == me) return 1;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Counts a hit only when the motion goes into the surface by more than the allowed
    // penetration. With normal (0, 1, 0), a move of (3, 0, 0) gives 0 and is dropped; otherwise a
    // body sliding fast along the ground could be stopped by it.
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= -allowedPenetration) return 1;
    const Owner* o = ownerOf(r.m_hitCollisionObject);
    // The swept sphere stands for the whole body, so the rules between two colliders can be asked
    // only when the body has a single one. With several, the check on objects in needsCollision
    // decides.
    if (owner->body && owner->body->children.size() == 1 && o) {
      int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
      const ColliderRec* mine = owner->body->children[0];
      const ColliderRec* theirs = colliderAt(*o, part);
      if (mine && theirs && !impl.collidersMayTouch(*mine, *theirs)) return 1;
    }
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

// Moves the body's sphere in a straight line to the target position, leaving rotation out, and
// returns the share of the way it gets: 1 when nothing is hit.
btScalar PhysicsWorld::Impl::sweep(btRigidBody& body, const btTransform& to) {
  btTransform from = body.getWorldTransform();
  btTransform end(from.getBasis(), to.getOrigin());
  SweepCallback cb(*this, body, from.getOrigin(), end.getOrigin());
  cb.allowedPenetration = dyn->getDispatchInfo().m_allowedCcdPenetration;
  btSphereShape sphere(body.getCcdSweptSphereRadius());
  dyn->convexSweepTest(&sphere, from, end, cb);
  return cb.hasHit() ? cb.m_closestHitFraction : btScalar(1);
}

namespace physics_detail {

// Moves each active dynamic body by its velocity, first sweeping those whose step is longer than
// their threshold. The comparison uses squared lengths on both sides.
void DynamicsWorld::integrateTransforms(btScalar timeStep) {
  btTransform predicted;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    body->predictIntegratedTransform(timeStep, predicted);
    const btScalar threshold2 = body->getCcdSquareMotionThreshold();
    if (threshold2 > 0 && (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2() > threshold2) {
      const btScalar fraction = impl->sweep(*body, predicted);
      if (fraction < 1) {
        // Stopped where the sphere meets the surface; the contact there takes the velocity.
        body->setHitFraction(fraction);
        // Integrates again for the shorter time, so rotation is cut along with travel: a 0.02 s
        // step with fraction 0.25 moves the body for 0.005 s. The rest of this step's motion is
        // given up.
        body->predictIntegratedTransform(timeStep * fraction, predicted);
        body->setHitFraction(0);
      }
    }
    body->proceedToTransform(predicted);
  }
}

}  // namespace physics_detail

// Switches a live body without rebuilding it. It leaves the world and comes back because Bullet
// sorts a body by its flags and mass when it is added, and removal also drops contacts cached
// under the old kind.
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
    // Forced because the ordinary setter does not leave DISABLE_DEACTIVATION, and the body could
    // then never sleep.
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  body.setLinearVelocity(zero);
  body.setAngularVelocity(zero);
  body.setInterpolationLinearVelocity(zero);
  body.setInterpolationAngularVelocity(zero);
  // Bullet derives a kinematic body's velocity from the distance between this transform and the
  // current one, so a stale value would show up as a sudden speed.
  body.setInterpolationWorldTransform(body.getWorldTransform());
  body.clearForces();
  dyn->addRigidBody(&body, kGroup, kMask);
  b.applied.kinematic = on;
  b.applied.mass = -1;  // mass props to be applied again by the caller
}

// Brings pending structural changes into Bullet in a fixed order: colliders get their shape and
// owner, then dirty bodies are rebuilt from them, then joints are rebuilt on the finished bodies.
// The flag is cleared first, so that a change marked during the work is picked up by the next
// call.
void PhysicsWorld::Impl::prepare() {
  if (!structureDirty) return;
  structureDirty = false;
  ++layoutChanges;
  for (auto& [id, rp] : colliders) {
    ColliderRec& r = *rp;
    BodyRec* want = owningBody(*r.c);
    bool trigger = r.c->isTrigger;
    // A collider on a body must be convex, while triggers and static colliders may keep a triangle
    // mesh. The flag goes into the key as well as the build.
    bool convexOnly = want && !trigger;
    ShapeKey k = keyOf(*r.c, convexOnly);
    bool reshape = !r.shape || !(k == r.key);
    bool move = want != r.body || !r.placed;
    if (!reshape && !move) continue;
    // The collider was part of a body, which still has the old shape in its Bullet object. That
    // body is marked for rebuilding and the slot emptied.
    if (r.body && r.childIndex >= 0) {
      r.body->dirty = true;
      if (r.childIndex < static_cast<int>(r.body->children.size()))
        r.body->children[static_cast<std::size_t>(r.childIndex)] = nullptr;
    }
    r.childIndex = -1;
    if (r.body) r.body->dirty = r.body->dirty || !trigger;
    dropStandalone(r);
    if (reshape) {
      // Old shapes are parked, not freed, because the previous body or compound still points at
      // them until rebuildBody replaces it below.
      if (r.shape) deadShapes.push_back(std::move(r.shape));
      if (r.mesh) deadMeshes.push_back(std::move(r.mesh));
      if (r.edges) deadEdges.push_back(std::move(r.edges));
      buildShape(r, convexOnly);
      r.key = k;
    }
    r.body = want;
    r.placed = true;
    // A solid collider is taken in when its body is rebuilt. Static colliders and triggers, even
    // those with an owning body, are placed on their own.
    if (want && !trigger)
      want->dirty = true;
    else
      placeStandalone(r);
  }
  for (auto& [id, b] : bodies)
    if (b->dirty) rebuildBody(*b);
  // The rebuilt bodies no longer refer to the parked shapes, so they can go now, ahead of the
  // meshes.
  deadShapes.clear();
  deadMeshes.clear();
  deadEdges.clear();
  for (auto& [id, j] : joints)
    if (j->dirty || !j->constraint) rebuildJoint(*j);
}

// ---------------------------------------------------------------------------------------
// Bullet step callbacks

void PhysicsWorld::Impl::preTick(float dt) {
  driveJoints(dt);
  for (auto& [id, bp] : bodies) {
    BodyRec& b = *bp;
    if (!b.body || !b.dynamic() || !b.body->isActive()) continue;
    const RigidBody& rb = *b.rb;
    // Frozen axes are zeroed before the solver sees the velocity.
    btVector3 v = b.body->getLinearVelocity() * b.body->getLinearFactor();
    btVector3 w = b.body->getAngularVelocity() * b.body->getAngularFactor();
    // This form stays between 0 and 1 however large the drag, so it slows a body but cannot
    // reverse it: dt 0.02 and drag 0.5 give 1 / 1.01, about 0.99.
    if (rb.drag > 0) v *= 1.0f / (1.0f + dt * rb.drag);
    if (rb.angularDrag > 0) w *= 1.0f / (1.0f + dt * rb.angularDrag);
    float maxW = rb.maxAngularVelocity;
    // Shortens the spin without changing its axis: a limit of 7 halves a spin of 14. A negative
    // limit means none, and a limit of 0 cannot divide by zero because the length is then greater
    // than 0.
    if (maxW >= 0 && w.length2() > maxW * maxW) w *= maxW / w.length();
    b.body->setLinearVelocity(v);
    b.body->setAngularVelocity(w);
  }
}

// Contacts and joints may have spun a body past its limit during the solve. Drag is not repeated
// here, as it would then count twice in a step.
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

}  // namespace sl
