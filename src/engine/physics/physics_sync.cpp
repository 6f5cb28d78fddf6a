// Synchronisation with the scene: poses in before a step and out after it.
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

// Moves poses between scene and Bullet. syncAll looks for changed joints, shapes and body fields,
// has prepare deal with the structure, then pushes moved objects in through syncPoses; writeBack
// carries simulated bodies out after the step. Both directions share lastPose, the pose on which
// scene and physics last agreed, and a difference from it means the object was moved from outside.
// Values that aren't finite are stopped in both directions.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
bool finite(const btTransform& t) {
  const btMatrix3x3& m = t.getBasis();
  return finite(t.getOrigin()) && finite(m[0]) && finite(m[1]) && finite(m[2]);
}

}  // namespace

// The warning flag is shared with syncPoses: once either has reported a body, the other stays
// silent while it is set.
void PhysicsWorld::Impl::putToRest(BodyRec& b, const char* what) {
  if (!b.warnedNonFinite) {
    b.warnedNonFinite = true;
    log::error("RigidBody on \"" + b.rb->object().path() + "\": " + what +
               " is not a finite number; the body is put to rest where it last was");
  }
  btRigidBody& body = *b.body;
  // offset leads from the object's frame to the body's; writeBack applies its inverse.
  const btTransform t = b.lastPose.bt() * b.offset;
  const btVector3 zero(0, 0, 0);
  body.setWorldTransform(t);
  // The interpolation state is replaced too, as Bullet predicts motion from it and would bring the
  // bad values back.
  body.setInterpolationWorldTransform(t);
  body.setLinearVelocity(zero);
  body.setAngularVelocity(zero);
  body.setInterpolationLinearVelocity(zero);
  body.setInterpolationAngularVelocity(zero);
  body.clearForces();
  // A dynamic body sleeps until something wakes it; a kinematic one must stay active to follow its
  // object.
  body.forceActivationState(b.dynamic() ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
  dyn->updateSingleAabb(&body);
}

// ---------------------------------------------------------------------------------------
// Per-step sync with the scene

void PhysicsWorld::Impl::gatherMoved() {
  engine.takeMoved(movedObjects);
  movedBodies.clear();
  movedColliders.clear();
  ++gatherPass;
  // Records that came, went or were rebuilt since: their last poses are not to be trusted.
  movedKnown = layoutSynced == layoutChanges;
  // Past this many objects a walk of the trees costs more than a look at every record.
  const std::size_t budget = 2 * (bodyList.size() + colliderList.size()) + 16;
  std::size_t visited = 0;
  for (std::size_t i = 0; i < movedObjects.size() && movedKnown; ++i) {
    walk.clear();
    walk.push_back(movedObjects[i]);
    while (!walk.empty() && movedKnown) {
      Object* o = walk.back();
      walk.pop_back();
      if (++visited > budget) movedKnown = false;
      if (auto at = onObject.find(o); at != onObject.end()) {
        for (BodyRec* b : at->second.bodies)
          if (b->gathered != gatherPass) {
            b->gathered = gatherPass;
            movedBodies.push_back(b);
          }
        for (ColliderRec* c : at->second.colliders)
          if (c->gathered != gatherPass) {
            c->gathered = gatherPass;
            c->scaleStale = true;
            movedColliders.push_back(c);
          }
      }
      for (Object* ch : o->transform().children()) walk.push_back(ch);
    }
  }
  if (!movedKnown) {
    allScalesStale = true;
    return;
  }
  // The same order as a walk over every record: the order Bullet hears of the moves in.
  auto byId = [](const auto* a, const auto* b) { return a->id < b->id; };
  std::sort(movedBodies.begin(), movedBodies.end(), byId);
  std::sort(movedColliders.begin(), movedColliders.end(), byId);
}

void PhysicsWorld::Impl::syncPoses(bool samePass) {
  if (!samePass) {
    ++syncPass;
    gatherMoved();
  }
  // Only what moved, when that is known; a record whose chain stood still has the pose it was
  // last left at, so skipping it changes nothing.
  const bool some = movedKnown && layoutSynced == layoutChanges;
  layoutSynced = layoutChanges;
  movedKnown = false;
  for (BodyRec* bp : some ? movedBodies : bodyList) {
    BodyRec& b = *bp;
    if (!b.body) continue;
    const Pose& P = bodyPose(b);
    if (P == b.lastPose) continue;
    if (!finite(P.p) || !finite(P.q)) {
      // Never handed to Bullet (or drawn): the object goes back to where the body is.
      Transform& tr = b.rb->transform();
      tr.setPosition(b.lastPose.p);
      tr.setRotation(b.lastPose.q);
      if (!b.warnedNonFinite) {
        b.warnedNonFinite = true;
        log::error("RigidBody on \"" + b.rb->object().path() +
                   "\": the pose set on its object is not a finite number; it is ignored");
      }
      continue;
    }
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
  for (ColliderRec* rp : some ? movedColliders : colliderList) {
    ColliderRec& r = *rp;
    if (!r.object) continue;
    const Pose p = worldOf(r).pose;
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

void PhysicsWorld::Impl::syncQuery() {
  ++syncPass;
  gatherMoved();
  prepare();
  // A scale written above a collider reshapes it now, as a move places it now.
  for (ColliderRec* rp : movedKnown ? movedColliders : colliderList) {
    ColliderRec& r = *rp;
    if (!(scaleOf(r) == r.key.scale)) {
      structureDirty = true;
      break;
    }
  }
  prepare();
  syncPoses(true);
}

void PhysicsWorld::Impl::syncAll() {
  ++syncPass;
  gatherMoved();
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
  // Field values, every collider; its world scale only where a transform above it was written.
  bool checkedAll = true;
  for (ColliderRec* rp : colliderList) {
    ColliderRec& r = *rp;
    if (allScalesStale || r.scaleStale || !r.scaleKnown) {
      r.checkedScale = scaleOf(r);
      r.scaleKnown = true;
      r.scaleStale = false;
    }
    bool convexOnly = r.body && !r.c->isTrigger;
    if (!(keyOf(*r.c, convexOnly, r.checkedScale) == r.key)) {
      structureDirty = true;
      checkedAll = false;
      break;
    }
  }
  if (checkedAll) allScalesStale = false;
  for (BodyRec* b : bodyList) syncBodyFields(*b);
  prepare();
  syncPoses(true);
  syncJoints();
}

void PhysicsWorld::Impl::writeBack() {
  // A member reused between steps, which saves allocating. Kinematic bodies are left out, since
  // they follow the scene; the stable sort keeps id order among equal depths.
  std::vector<BodyRec*>& order = writeOrder;
  order.clear();
  for (BodyRec* b : bodyList)
    if (b->body && b->dynamic()) order.push_back(b);
  // Parents first: a child's world pose is set through its parent's.
  std::stable_sort(order.begin(), order.end(), [](const BodyRec* a, const BodyRec* b) { return a->depth < b->depth; });
  for (BodyRec* b : order) {
    const btRigidBody& body = *b->body;
    if (!finite(body.getWorldTransform()) || !finite(body.getLinearVelocity()) || !finite(body.getAngularVelocity())) {
      putToRest(*b, "its position or velocity");
      continue;
    }
    // Undoes body = pose * offset. With an unrotated offset of (0, 1, 0), a body at (0, 5, 0) puts
    // the object at (0, 4, 0).
    btTransform t = body.getWorldTransform() * b->offset.inverse();
    Transform& tr = b->rb->transform();
    tr.setPosition(fromBt(t.getOrigin()));
    tr.setRotation(fromBt(t.getRotation()).normalized());
    // Read back through the transform rather than taken from t, so rounding through the parents
    // isn't mistaken for a move in the next sync.
    b->lastPose = bodyPose(*b);
  }
}

}  // namespace sl
