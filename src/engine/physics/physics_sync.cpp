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

}  // namespace sl
