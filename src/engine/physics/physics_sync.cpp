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

void PhysicsWorld::Impl::syncPoses(bool samePass) {
  // A new number makes worldOf check its caches again. syncAll passes true because it has already
  // started a pass and the results are still good.
  if (!samePass) ++syncPass;
  for (BodyRec* bp : bodyList) {
    BodyRec& b = *bp;
    if (!b.body) continue;
    const Pose& P = bodyPose(b);
    // Also the usual case for a simulated body, since writeBack stores the pose it has just
    // written.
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
    // A kinematic body keeps its old interpolation transform. Bullet takes its velocity from the
    // difference, so it pushes what it meets.
    if (b.dynamic()) {
      // Moved from outside: a teleport.
      b.body->setInterpolationWorldTransform(t);
      b.body->activate(true);
    }
    // Bullet is set not to refresh the bounds of inactive objects by itself, so a moved one must
    // be updated here.
    dyn->updateSingleAabb(b.body.get());
    b.lastPose = P;
  }
  for (ColliderRec* rp : colliderList) {
    ColliderRec& r = *rp;
    if (!r.object) continue;
    const Pose p = worldOf(r).pose;
    if (p == r.lastPose) continue;
    if (!r.c->isTrigger && !r.moving) {
      // A static collider that moves (a tween) is simulated as kinematic from now on, so that
      // what it pushes gets its velocity.
      Pose before = r.lastPose;
      // Set before placeStandalone, which reads it to choose the kinematic flags. That call also
      // overwrites lastPose, hence the copy taken above.
      r.moving = true;
      placeStandalone(r);
      // Starting from the old pose gives the collider a velocity in its first step as well.
      r.object->setInterpolationWorldTransform(before.bt());
    } else {
      r.object->setWorldTransform(p.bt());
      dyn->updateSingleAabb(r.object.get());
    }
    r.lastPose = p;
  }
}

void PhysicsWorld::Impl::syncAll() {
  ++syncPass;
  prepare();
  // A joint given another connected body at run time is made again.
  for (auto& [id, j] : joints) {
    RigidBody* want = j->j->connectedBody.get();
    RigidBody* have = j->b ? j->b->rb : nullptr;
    // Without a constraint there is nothing to replace.
    if (j->constraint && want != have) {
      j->dirty = true;
      structureDirty = true;
    }
  }
  for (ColliderRec* rp : colliderList) {
    ColliderRec& r = *rp;
    // Must follow the rule the stored key was made with, or the keys would differ on each pass.
    bool convexOnly = r.body && !r.c->isTrigger;
    if (!(keyOf(*r.c, convexOnly, scaleOf(r)) == r.key)) {
      structureDirty = true;
      // One mismatch is enough, as the flag covers the whole world.
      break;
    }
  }
  for (BodyRec* b : bodyList) syncBodyFields(*b);
  // Comes after the checks that may set structureDirty and before poses are pushed, so poses go to
  // the current objects.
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
