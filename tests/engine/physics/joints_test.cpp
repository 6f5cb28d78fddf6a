// Hinges and the configurable joint's drive, on real Bullet through the engine.
#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

// Builds small rigs of jointed bodies, runs simulated time and compares the poses they end in with
// values worked out by hand. A kinematic body serves as the fixed end of several rigs, since
// gravity does not move it. The drive tests share makeDrive, which returns both objects and the
// joint, and then steer the free body by changing the joint's target. The fixture gives each test
// a fresh engine without ground, so a released body keeps falling unless the test adds a floor.
struct HingeCase {
  const char* name;
  bool toKinematicBody;
};

class Hinge : public PhysicsTest, public ::testing::WithParamInterface<HingeCase> {};

// The anchor lies 0.5 above the lamp's centre at y = 4, so the pivot is at 4.5 in the world. The
// hook's centre is at that same point, which lets both cases share one set of expectations.
TEST_P(Hinge, HoldsAHangingBodyAndItsDestructionLetsItFall) {
  Object* lamp = object("Lamp", {0, 4, 0});
  lamp->addComponent<BoxCollider>()->size = {0.3f, 1, 0.3f};
  lamp->addComponent<RigidBody>()->mass = 2;
  auto* hinge = lamp->addComponent<HingeJoint>();
  hinge->anchor = {0, 0.5f, 0};  // the top of the box
  hinge->axis = {0, 0, 1};
  if (GetParam().toKinematicBody) {
    auto [hook, hookBody] = body<SphereCollider>("Hook", {0, 4.5f, 0});
    hook->getComponent<SphereCollider>()->radius = 0.1f;
    // A dynamic hook would fall together with the lamp, and the top would not stay at 4.5.
    hookBody->isKinematic = true;
    hinge->connectedBody = hookBody->refAs<RigidBody>();
  }
  lamp->getComponent<RigidBody>()->addForce({2, 0, 0}, ForceMode::Impulse);  // set it swinging
  run(2);
  Vec3 top = lamp->transform().transformPoint({0, 0.5f, 0});
  EXPECT_NEAR(top.x, 0, 0.02f);
  EXPECT_NEAR(top.y, 4.5f, 0.02f);
  EXPECT_LT(lamp->transform().position().y, 4.5f);
  hinge->destroy();
  engine.runFrame(0.02);
  // Read one frame after the destruction, so the drop is measured from the release. A second of
  // free fall covers about 4.9 m, well over the 3 m asked for.
  float released = lamp->transform().position().y;
  run(1);
  EXPECT_LT(lamp->transform().position().y, released - 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Anchors, Hinge,
                         ::testing::Values(HingeCase{"to_the_world", false}, HingeCase{"to_a_kinematic_body", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
  bool useLimits;
  float settleAt;  // degrees
};

class HingeLimits : public PhysicsTest, public ::testing::WithParamInterface<LimitCase> {};

// The pivot is at (0, 3, 0), one metre left of the bar's centre. Unlimited, the bar ends hanging
// straight down, at -90 degrees.
TEST_P(HingeLimits, StopTheSwingAtTheLimit) {
  // A horizontal bar hinged at its left end falls clockwise: a negative angle about +z.
  Object* bar = object("Bar", {1, 3, 0});
  bar->addComponent<BoxCollider>()->size = {2, 0.2f, 0.2f};
  auto* rb = bar->addComponent<RigidBody>();
  // Drains the swing so the bar has settled when the angle is read after 6 s.
  rb->angularDrag = 5;
  auto* hinge = bar->addComponent<HingeJoint>();
  hinge->anchor = {-1, 0, 0};
  hinge->axis = {0, 0, 1};
  // The angles below are set in both cases, so the second one shows that they have no effect while
  // this flag is off.
  hinge->useLimits = GetParam().useLimits;
  hinge->minAngle = -30;
  hinge->maxAngle = 30;
  run(6);
  EXPECT_NEAR(hinge->angle(), GetParam().settleAt, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Limits, HingeLimits, ::testing::Values(LimitCase{true, -30}, LimitCase{false, -90}));

// The joint belongs to the hand, and only its other end is destroyed. Falling freely from y = 4
// for a second brings the hand to about -0.9.
TEST_F(PhysicsTest, DestroyingTheConnectedBodyFreesTheJoint) {
  auto [hook, hookBody] = body("Hook", {0, 5, 0});
  hookBody->isKinematic = true;
  auto [hand, handBody] = body("Hand", {0, 4, 0});
  auto* h = hand->addComponent<HingeJoint>();
  h->connectedBody = hookBody->refAs<RigidBody>();
  h->anchor = {0, 0.5f, 0};
  run(1);
  EXPECT_NEAR(hand->transform().position().y, 4, 0.05f);
  hook->destroy();
  run(1);
  EXPECT_LT(hand->transform().position().y, 0);
}

struct Drive {
  Object* anchor;
  Object* hips;
  ConfigurableJoint* joint;
};

// Both bodies start at one point, so a target is the offset of the hips from the anchor.
Drive makeDrive(PhysicsTest& t, float spring = 2000, float damper = 80, float mass = 1) {
  auto [anchor, anchorBody] = t.body("Bike", {0, 3, 0});
  anchorBody->isKinematic = true;
  auto [hips, hipsBody] = t.body<SphereCollider>("Hips", {0, 3, 0}, mass);
  hips->getComponent<SphereCollider>()->radius = 0.2f;
  auto* j = anchor->addComponent<ConfigurableJoint>();
  j->connectedBody = hipsBody->refAs<RigidBody>();
  j->positionSpring = {spring, spring, spring};
  j->positionDamper = {damper, damper, damper};
  j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJoint::Locked;
  return {anchor, hips, j};
}

struct DriveCase {
  float spring, damper, mass;
};

class DriveToTarget : public PhysicsTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveToTarget, MovesTheConnectedBodyToEachNewTarget) {
  const DriveCase& dc = GetParam();
  Drive d = makeDrive(*this, dc.spring, dc.damper, dc.mass);
  // At rest the spring carries the weight: 5 * 9.81 / 300 is about 0.16 m, far beyond the 0.02
  // tolerance, while the stiffest case sags less than 0.1 mm.
  const float sag = dc.mass * 9.81f / dc.spring;
  run(0.5);
  EXPECT_NEAR(d.hips->transform().position().x, 0, 0.02f);
  const Vec3 targets[] = {{1, 0, 0}, {0, 0.5f, 0}, {-0.4f, -0.3f, 0.2f}};
  for (const Vec3& target : targets) {
    d.joint->setTargetPosition(target);
    run(3);
    Vec3 p = d.hips->transform().position();
    EXPECT_NEAR(p.x, target.x, 0.02f);
    EXPECT_NEAR(p.y, 3 + target.y - sag, 0.02f);
    EXPECT_NEAR(p.z, target.z, 0.02f);
    EXPECT_NEAR(d.joint->currentPosition().x, target.x, 0.02f);
    EXPECT_LT(d.hips->getComponent<RigidBody>()->velocity().length(), 0.05f);
  }
}

// Stiff springs on light bodies stay stable (an explicit spring would explode at these).
INSTANTIATE_TEST_SUITE_P(Springs, DriveToTarget,
                         ::testing::Values(DriveCase{2000, 80, 1}, DriveCase{50000, 500, 0.3f}, DriveCase{300, 60, 5}));

TEST_F(PhysicsTest, DriveFollowsATargetChangedEveryFrame) {
  Drive d = makeDrive(*this);
  struct Lean : Component {
    ConfigurableJoint* joint = nullptr;
    void onFrame() override {
      Vec3 t = joint->targetPosition;
      // Closes a share of the remaining gap each frame; the cap at 1 keeps a long frame from
      // overshooting. After 0.5 s about 1/e of the gap is left, so the target is near 0.63.
      joint->setTargetPosition(lerp(t, {1, 0, 0}, std::min(1.0f, 2 * engine().time().deltaTime)));
    }
  };
  auto* lean = d.anchor->addComponent<Lean>();
  lean->joint = d.joint;
  run(0.5);
  float early = d.hips->transform().position().x;
  EXPECT_GT(early, 0.4f);
  EXPECT_LT(early, 0.8f);
  run(3);
  EXPECT_NEAR(d.hips->transform().position().x, 1, 0.03f);
}

}  // namespace
}  // namespace sl::test

namespace sl::test {
namespace {

TEST_F(PhysicsTest, MovingTheRootOfAJointedAssemblyTeleportsItWhole) {
  // Placing a bike at its spawn point moves the root; every body under it follows, joints intact.
  ground(0, {200, 1, 40});
  Object* root = object("Bike", {0, 0, 0});
  Object* a = object("Body", {0, 1, 0}, root);
  a->addComponent<BoxCollider>()->size = {1, 0.3f, 0.3f};
  auto* ra = a->addComponent<RigidBody>();
  Object* b = object("Wheel", {0.8f, 0.5f, 0}, root);
  b->addComponent<SphereCollider>()->radius = 0.3f;
  b->addComponent<RigidBody>();
  auto* h = b->addComponent<HingeJoint>();
  h->connectedBody = ra->refAs<RigidBody>();
  h->axis = {0, 0, 1};
  run(1);
  Vec3 before = b->transform().position() - a->transform().position();
  root->transform().setLocalPosition({50, 3, 0});
  engine.runFrame(0.02);
  EXPECT_NEAR(a->transform().position().x, 50, 0.1f);
  EXPECT_NEAR(b->transform().position().x, 50.8f, 0.1f);
  run(2);
  Vec3 after = b->transform().position() - a->transform().position();
  // Lengths are compared, not vectors, because the assembly may turn as it lands.
  EXPECT_NEAR(after.length(), before.length(), 0.02f);
  EXPECT_NEAR(b->transform().position().y, 0.3f, 0.05f);  // it fell from the new place onto the ground
}

}  // namespace
}  // namespace sl::test
