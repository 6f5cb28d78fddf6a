// Joints: hinge and configurable constraints between bodies, their run-time fields and the
// implicit position drive.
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

// Lower above upper means free.
void motionLimits(int motion, float range, float& lo, float& hi) {
  // An empty range is what Bullet reads as an unlimited axis, so the free case is lo 1, hi -1. The
  // sign of the range is dropped: -0.5 and 0.5 both give -0.5 to 0.5.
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

}  // namespace

// ---------------------------------------------------------------------------------------
// Joints

void PhysicsWorld::Impl::dropJoint(JointRec& j) {
  // The world holds a bare pointer to the constraint, so it is removed there before the reset
  // below destroys it. Both bodies are woken because a sleeping one would otherwise hang where the
  // joint had held it.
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

// Runs while the body still exists, since dropJoint wakes it. The records stay in the map, marked
// dirty, with no constraint until rebuildJoint succeeds.
void PhysicsWorld::Impl::dropJointsOf(BodyRec& b) {
  for (auto& [id, j] : joints)
    if (j->a == &b || j->b == &b) {
      dropJoint(*j);
      j->dirty = true;
    }
}

void PhysicsWorld::Impl::rebuildJoint(JointRec& j) {
  dropJoint(j);
  // Cleared before the early returns below, so a joint whose bodies are not ready stays down until
  // it is marked dirty again.
  j.dirty = false;
  Joint& J = *j.j;
  RigidBody* own = J.body();
  if (!own || !own->rec_ || !own->rec_->body) return;
  RigidBody* con = J.connectedBody.get();
  if (con && (!con->rec_ || !con->rec_->body)) return;
  if (!con && j.usedConnected) return;  // the connected body is gone: the joint stays down
  if (con == own) return;
  // Remembers that a body was once connected. Without it, a null connected body would be taken for
  // a joint to the world, and a joint that lost its partner would pin its own body in space.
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
    // Strips the part of the second axis lying along x: with x (1,0,0), an axis of (1,1,0) becomes
    // (0,1,0). If nothing is left the two were parallel, and any perpendicular is taken.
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
  // Both frames come from the same world frame, so the pose at build time is the zero that limits,
  // angles and drive targets are measured from.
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
  // The flag stops Bullet colliding the linked pair; the entry in joined makes objectsMayTouch
  // refuse it too. A joint to the world has no pair to record.
  dyn->addConstraint(j.constraint.get(), B && !J.enableCollision);
  j.a = &A;
  j.b = B;
  if (B && !J.enableCollision) joined.insert(pairKey(A.id, B->id));
  ra.activate(true);
  if (B) B->body->activate(true);
  // No hinge setting matches 1e30, so the next syncJoints applies the current values once.
  j.applied = JointState{{1e30f, 0, 0}, {}, {}};
}

void PhysicsWorld::Impl::syncJoints() {
  for (auto& [id, j] : joints) {
    if (!j->constraint) continue;
    JointState want;
    if (ConfigurableJoint* cj = j->configurable) {
      // The drive itself acts in the pre-tick; a new target only has to wake the bodies.
      want = {cj->targetPosition, cj->positionSpring, cj->positionDamper};
      // Unchanged settings must stop here: waking the bodies on every call would keep them from
      // ever sleeping.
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
    // Neither side can be moved by an impulse, and the division below would be by zero.
    if (invA + invB <= 0) continue;
    // The effective mass of the pair: two bodies of 2 give 1, and a body against the world gives
    // its own mass.
    float m = 1.0f / (invA + invB);
    btVector3 ra = pa - A->getCenterOfMassPosition();
    btVector3 va = A->getVelocityInLocalPoint(ra);
    btVector3 rb = B ? pb - B->getCenterOfMassPosition() : btVector3(0, 0, 0);
    btVector3 vb = B ? B->getVelocityInLocalPoint(rb) : btVector3(0, 0, 0);
    // Forces gathered for this step are not yet in the velocities, so their relative acceleration
    // is carried separately.
    btVector3 aExt = (B ? B->getTotalForce() * invB : btVector3(0, 0, 0)) - A->getTotalForce() * invA;
    for (int i = 0; i < 3; ++i) {
      float k = std::max(0.0f, component(K, i)), d = std::max(0.0f, component(Dm, i));
      if (k <= 0 && d <= 0) continue;
      btVector3 axis = wa.getBasis().getColumn(i);
      float x = (pb - pa).dot(axis) - (k > 0 ? component(cj->targetPosition, i) : 0.0f);
      float v = (vb - va).dot(axis);
      float a = aExt.dot(axis);
      // Spring and damper are taken at the end of the step, with offset x + h * vFinal, which puts
      // both in the denominator. With m 1, h 0.1, k 100, x 1 and the rest zero, denom is 2 and
      // vFinal -5; a stiffer spring only tends to -x / h, closing the gap in one step.
      float denom = 1 + h * d / m + h * h * k / m;
      float vFinal = (v + h * a - h * k * x / m) / denom;
      // The h * a part is left out because the solver adds those forces itself; counting it here
      // would apply them twice. B gets the impulse and A its opposite, so the pair's total
      // momentum is unchanged.
      btVector3 impulse = axis * ((vFinal - v - h * a) * m);
      if (B) B->applyImpulse(impulse, rb);
      A->applyImpulse(-impulse, ra);
    }
  }
}

}  // namespace sl
