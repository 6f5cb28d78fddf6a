// Bodies under gravity: resting heights, kinematic switching, frozen axes, the angular
// velocity clamp, the fixed step and determinism. All on real Bullet through the engine.
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

struct RestCase {
  const char* name;
  std::function<Object*(PhysicsTest&)> build;  // returns the body's object
  float restY;                                 // expected resting y of that object
};

// PhysicsTest is already a gtest fixture, so only the parameter interface is mixed in;
// TestWithParam would bring in a second testing::Test base.
class RestingHeight : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

Object* withBody(Object* o) {
  o->addComponent<RigidBody>();
  return o;
}

// The ground's surface is at y = 0, so restY is the distance from the object's origin down to the
// lowest point of its shape.
const RestCase kRestCases[] = {
    {"unit box",
     [](PhysicsTest& t) {
       t.ground();
       return t.body("B", {0, 3, 0}).first;
     },
     0.5f},
    {"flat box",
     [](PhysicsTest& t) {
       t.ground();
       auto [o, rb] = t.body("B", {0, 2, 0});
       o->getComponent<BoxCollider>()->size = {2, 0.4f, 1};
       return o;
     },
     0.2f},
    {"sphere",
     [](PhysicsTest& t) {
       t.ground();
       auto [o, rb] = t.body<SphereCollider>("S", {0, 2, 0});
       o->getComponent<SphereCollider>()->radius = 0.3f;
       return o;
     },
     0.3f},
    {"capsule lying along x",
     [](PhysicsTest& t) {
       t.ground();
       auto [o, rb] = t.body<CapsuleCollider>("C", {0, 2, 0});
       auto* c = o->getComponent<CapsuleCollider>();
       c->radius = 0.25f;
       c->height = 1.5f;
       // Axis index 0 is x, so the capsule lies down and rests on its radius, 0.25, instead of on
       // half its height, 0.75.
       c->direction = 0;
       return o;
     },
     0.25f},
    {"cylinder standing",
     [](PhysicsTest& t) {
       t.ground();
       auto [o, rb] = t.body<CylinderCollider>("Y", {0, 2, 0});
       auto* c = o->getComponent<CylinderCollider>();
       c->radius = 0.4f;
       c->height = 0.3f;
       return o;
     },
     0.15f},
    {"convex hull",
     [](PhysicsTest& t) {
       t.ground();
       auto [o, rb] = t.body<MeshCollider>("H", {0, 2, 0});
       auto* m = o->getComponent<MeshCollider>();
       m->convex = true;
       for (float x : {-0.5f, 0.5f})
         for (float y : {-0.25f, 0.25f})
           for (float z : {-0.5f, 0.5f}) m->vertices.push_back({x, y, z});
       m->rebuild();
       return o;
     },
     0.25f},
    {"scaled object",
     [](PhysicsTest& t) {
       t.ground();
       auto [o, rb] = t.body("B", {0, 3, 0});
       o->transform().setLocalScale({2, 2, 2});
       return o;
     },
     1.0f},
    {"collider on a child belongs to the parent's body",
     [](PhysicsTest& t) {
       t.ground();
       Object* o = t.object("Parent", {0, 3, 0});
       // The unit box is centred 1 below the parent, so its underside is 1.5 below the parent's
       // origin; that is the expected resting height.
       Object* c = t.object("Child", {0, -1, 0}, o);
       c->addComponent<BoxCollider>();
       withBody(o);
       return o;
     },
     1.5f},
    {"box on an extruded profile ground",
     [](PhysicsTest& t) {
       Object* g = t.object("Terrain", {0, 0, 0});
       auto* m = g->addComponent<MeshCollider>();
       m->profile = {{-50, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {50, 0, 0}};
       return t.body("B", {0, 2, 0}).first;
     },
     0.5f},
};

TEST_P(RestingHeight, ComesToRestOnTheGround) {
  Object* o = GetParam().build(*this);
  // Four seconds leave ample time, as a fall of 2.5 takes about 0.7 s. The speed check then tells
  // a resting body from one just passing through the expected height.
  run(4);
  EXPECT_NEAR(o->transform().position().y, GetParam().restY, 0.02f);
  EXPECT_LT(o->getComponent<RigidBody>()->velocity().length(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestingHeight, ::testing::ValuesIn(kRestCases), [](const auto& info) {
  std::string n = info.param.name;
  // Test names in gtest may hold only letters, digits and underscores, so "unit box" becomes
  // unit_box. The cast is needed because isalnum is undefined for negative char values.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(PhysicsTest, KinematicBodyHoldsStillThenFallsFromWhereItIs) {
  auto [o, rb] = body("Bike", {1, 5, 0});
  rb->isKinematic = true;
  run(4);
  EXPECT_EQ(o->transform().position(), (Vec3{1, 5, 0}));
  rb->setKinematic(false);
  engine.runFrame(0.02);
  // No jump on release: the first step moves by about g·dt².
  EXPECT_NEAR(o->transform().position().y, 5.0f, 0.01f);
  // Together with the single frame above this makes one second of fall, about 4.9. The tolerance
  // takes in the error of stepping: g·dt² times the sum of 1 to 50 is about 5.0.
  run(0.98);
  EXPECT_NEAR(o->transform().position().y, 5.0f - 0.5f * 9.81f, 0.15f);
}

TEST_F(PhysicsTest, BodyMadeKinematicInFlightStopsWhereItIs) {
  auto [o, rb] = body("Player", {0, 10, 0});
  rb->setVelocity({3, 0, 0});
  run(0.5);
  rb->setKinematic(true);
  // Read right after the switch and compared exactly, so any of the 3 m/s carried over into the
  // held state would show.
  Vec3 held = o->transform().position();
  run(2);
  EXPECT_EQ(o->transform().position(), held);
  EXPECT_EQ(rb->velocity(), Vec3{});
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushes) {
  ground();
  auto [box, boxBody] = body("Box", {0, 0.5f, 0});
  auto [pusher, pusherBody] = body("Pusher", {-3, 0.5f, 0}, 5);
  pusherBody->isKinematic = true;
  run(0.5);
  for (int i = 0; i < 100; ++i) {  // moved only by its transform, 2 m/s toward the box
    pusher->transform().setLocalPosition(pusher->transform().localPosition() + Vec3{0.04f, 0, 0});
    engine.runFrame(0.02);
  }
  // 100 frames of 0.04 take the pusher from -3 to 1. Two unit boxes touch when their centres are 1
  // apart, so contact leaves the box near 2; the bound of 1.4 allows for some overlap.
  EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-4f);
  EXPECT_GT(box->transform().position().x, 1.4f);
}

struct PushCase {
  const char* name;
  std::function<void(RigidBody&)> push;  // every physics step
};

// Repeats a push at each physics step. The target is dereferenced without a check, so both members
// have to be set before the first step runs.
struct Pusher : Component {
  std::function<void(RigidBody&)> push;
  RigidBody* target = nullptr;
  void onPhysicsStep() override { push(*target); }
};

class FrozenAxes : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

// Each push has a part on a locked axis, either movement along z or turning about x or y, which
// the freeze must cancel.
const PushCase kPushes[] = {
    {"force",
     [](RigidBody& b) {
       b.addForce({20, 5, 50});
     }},
    {"impulse",
     [](RigidBody& b) {
       b.addForce({0.1f, 0, 0.5f}, ForceMode::Impulse);
     }},
    {"torque",
     [](RigidBody& b) {
       b.addTorque({5, 5, 1});
     }},
    {"off-centre force",
     [](RigidBody& b) {
       // The lever arm (0.4, 0.3, 0) crossed with the force gives a torque of (12, -16, 0), so
       // this case shows that a torque arising from a force is held as well as one applied
       // directly.
       b.addForceAtPosition({0, 0, 40}, b.position() + Vec3{0.4f, 0.3f, 0});
     }},
    {"velocity change",
     [](RigidBody& b) {
       b.addForce({0, 0, 0.2f}, ForceMode::VelocityChange);
       b.addTorque({0.3f, 0.2f, 0.1f}, ForceMode::VelocityChange);
     }},
};

TEST_P(FrozenAxes, KeepTheBodyInItsPlane) {
  ground();
  auto [o, rb] = body("Bike", {0, 1, 0});
  rb->freezePositionZ = true;
  rb->freezeRotationX = true;
  rb->freezeRotationY = true;
  auto* p = engine.createObject("Script")->addComponent<Pusher>();
  p->push = GetParam().push;
  p->target = rb;
  run(2);
  Vec3 pos = o->transform().position();
  Vec3 e = o->transform().eulerAngles();
  // Exact zeros instead of a tolerance: a locked axis may not pick up even a rounding error during
  // the run.
  EXPECT_EQ(pos.z, 0.0f);
  EXPECT_EQ(e.x, 0.0f);
  EXPECT_EQ(e.y, 0.0f);
  // The push did act in the plane.
  EXPECT_TRUE(std::fabs(pos.x) > 1e-3f || std::fabs(pos.y - 0.5f) > 1e-3f || e.z != 0.0f) << pos.x << " " << pos.y;
}

INSTANTIATE_TEST_SUITE_P(Pushes, FrozenAxes, ::testing::ValuesIn(kPushes), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(PhysicsTest, FreezingRotationStopsASpinningWheelAndReleasingLetsItTurn) {
  auto [o, rb] = body<CylinderCollider>("RearWheel", {0, 2, 0});
  rb->useGravity = false;
  rb->maxAngularVelocity = 60;
  rb->setAngularVelocity({0, 0, -30});
  run(0.2);
  rb->setFreezeRotation(true);
  Quat locked = o->transform().rotation();
  // Applied while locked: it must neither turn the wheel nor be kept as spin, hence the exact
  // checks on rotation and angular velocity.
  rb->addTorque({0, 0, -5}, ForceMode::Impulse);
  run(0.5);
  EXPECT_EQ(o->transform().rotation(), locked);
  EXPECT_EQ(rb->angularVelocity(), Vec3{});
  rb->setFreezeRotation(false);
  rb->addTorque({0, 0, -1}, ForceMode::Impulse);
  run(0.2);
  EXPECT_LT(rb->angularVelocity().z, -1.0f);
}

struct ClampCase {
  float maxAngularVelocity;
  float expectAtLeast, expectAtMost;
};

class AngularClamp : public PhysicsTest, public ::testing::WithParamInterface<ClampCase> {};

// Drives a wheel toward negative z spin at each physics step and samples the spin at each frame
// step. The wheel must be set before the first step. The DrivenWheel test reuses it for the drive
// alone.
struct SpinWatch : Component {
  RigidBody* wheel = nullptr;
  // Acts as a torque, in spite of the name: times a fixed step of 0.02 it gives an impulse of 1.2
  // per step.
  float speed = 60;
  float peak = 0;
  void onPhysicsStep() override {
    // The drive of a rear wheel: an angular impulse each step, a steady torque of `speed`.
    wheel->addTorque({0, 0, -speed * engine().time().fixedDeltaTime}, ForceMode::Impulse);
  }
  void onFrame() override { peak = std::max(peak, wheel->angularVelocity().length()); }
};

TEST_P(AngularClamp, HoldsAWheelAtItsMaximumUnderSteadyTorque) {
  auto [o, rb] = body<CylinderCollider>("Wheel", {0, 0, 0});
  auto* c = o->getComponent<CylinderCollider>();
  c->radius = 0.35f;
  c->height = 0.2f;
  c->direction = 2;
  rb->useGravity = false;
  rb->maxAngularVelocity = GetParam().maxAngularVelocity;
  auto* watch = o->addComponent<SpinWatch>();
  watch->wheel = rb;
  run(3);
  float w = rb->angularVelocity().length();
  EXPECT_GE(w, GetParam().expectAtLeast);
  EXPECT_LE(w, GetParam().expectAtMost);
  // Covers the frames in between too, so a brief overshoot that has settled by the end would still
  // fail.
  EXPECT_LE(watch->peak, GetParam().expectAtMost);
  EXPECT_LT(rb->angularVelocity().z, 0.0f);
}

// The narrow ranges show that the wheel reaches its maximum and stays there. In the 1e5 case the
// maximum is far off and the wheel must pass 500, so no other cap below that may be at work.
INSTANTIATE_TEST_SUITE_P(Maxima, AngularClamp,
                         ::testing::Values(ClampCase{60, 59.9f, 60.001f}, ClampCase{25, 24.9f, 25.001f},
                                           ClampCase{7, 6.99f, 7.001f}, ClampCase{1e5f, 500, 1e5f}));

TEST_F(PhysicsTest, FixedStepChangesTheStepsPerSecondAndBack) {
  struct Phase {
    float fixed, timeScale;
    int minSteps, maxSteps;  // over one second of real time
  };
  // The steps per real second are timeScale / fixed: 1 / 0.02 = 50; 1 / 0.016 = 62.5, so 62 or 63;
  // 0.8 / 0.016 = 50; 0.5 / 0.01 = 50. The last phase allows one step either way for time left
  // over from the earlier ones.
  const Phase phases[] = {{0.02f, 1, 50, 50},
                          {0.016f, 1, 62, 63},
                          {0.02f * 0.8f, 0.8f, 50, 50},
                          {0.02f * 0.5f, 0.5f, 50, 50},
                          {0.02f, 1, 49, 51}};
  auto [o, rb] = body("Falling", {0, 100, 0});
  for (const Phase& ph : phases) {
    engine.setFixedDeltaTime(ph.fixed);
    engine.setTimeScale(ph.timeScale);
    std::int64_t before = world.stepCount();
    engine.runFrames(50, 0.02);
    std::int64_t steps = world.stepCount() - before;
    EXPECT_GE(steps, ph.minSteps) << "fixed step " << ph.fixed;
    EXPECT_LE(steps, ph.maxSteps) << "fixed step " << ph.fixed;
    EXPECT_FLOAT_EQ(world.lastStepLength(), ph.fixed);
  }
  // Each step is one Bullet step of that length: the fall matches the scaled time that passed.
  double t = engine.time().time;
  // The scaled time adds up to about 1 + 1 + 0.8 + 0.5 + 1 = 4.3 s, a drop of roughly 91 from 100.
  // The tolerance is a tenth of that drop.
  EXPECT_NEAR(o->transform().position().y, 100 - 0.5 * 9.81 * t * t, 0.05 * 9.81 * t * t);
}

// A small bike-like script: jointed bodies, a driven wheel, a drive target moving every
// frame, layer and kinematic switches, a moving static collider. Returns every pose, every step.
struct Recorder : Component {
  std::vector<float>* out = nullptr;
  std::vector<RigidBody*> bodies;
  void onFrame() override {
    for (RigidBody* b : bodies) {
      Vec3 p = b->position();
      Quat q = b->rotation();
      Vec3 v = b->velocity();
      // Ten floats per body and frame. With the four bodies of runScript a frame takes 40 floats,
      // a figure the last check of the determinism test relies on.
      out->insert(out->end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z});
    }
  }
};

struct Script : Component {
  RigidBody* wheel = nullptr;
  RigidBody* body = nullptr;
  ConfigurableJoint* hips = nullptr;
  Object* mover = nullptr;
  void onPhysicsStep() override {
    wheel->addTorque({0, 0, -40 * engine().time().fixedDeltaTime}, ForceMode::Impulse);
    if (engine().time().time > 4) body->addTorque({0, 0, 30});
  }
  void onFrame() override {
    double t = engine().time().time;
    hips->setTargetPosition({0.2f * static_cast<float>(std::sin(t)), 0, 0});
    const Vec3 p = mover->transform().localPosition();
    // The mover has a collider but no RigidBody, so this shifts static geometry under the
    // simulation, between y = 0.2 and 0.8.
    mover->transform().setLocalPosition({p.x, 0.5f + 0.3f * static_cast<float>(std::sin(2 * t)), p.z});
    auto& w = engine().system<PhysicsWorld>();
    // Compared by == with the frame counter, so each switch happens once and in the same frame of
    // both runs. From here on the hips on layer 10 can hit the bike on layer 9.
    if (engine().time().frameCount == 150) w.ignoreLayerCollision(9, 10, false);
    if (engine().time().frameCount == 300) body->setKinematic(true);
    if (engine().time().frameCount == 330) body->setKinematic(false);
  }
};

std::vector<float> runScript() {
  Engine engine;
  auto& world = engine.system<PhysicsWorld>();
  world.ignoreLayerCollision(9, 10);
  Object* g = engine.createObject("Ground");
  auto* m = g->addComponent<MeshCollider>();
  for (int i = 0; i <= 100; ++i)
    m->profile.push_back({static_cast<float>(i) - 10, 0.3f * std::sin(static_cast<float>(i) * 0.7f), 0});
  g->tag = "Ground";
  auto make = [&](const char* name, Vec3 pos, int layer) {
    Object* o = engine.createObject(name);
    o->transform().setLocalPosition(pos);
    o->setLayer(layer);
    return o;
  };
  Object* bodyObj = make("Body", {0, 1.5f, 0}, 9);
  bodyObj->addComponent<BoxCollider>()->size = {1.2f, 0.3f, 0.3f};
  auto* body = bodyObj->addComponent<RigidBody>();
  body->mass = 10;
  body->freezePositionZ = body->freezeRotationX = body->freezeRotationY = true;
  RigidBody* wheels[2];
  for (int i = 0; i < 2; ++i) {
    Object* w = make(i ? "FrontWheel" : "RearWheel", {i ? 0.6f : -0.6f, 1.0f, 0}, 9);
    auto* c = w->addComponent<CylinderCollider>();
    c->radius = 0.35f;
    c->height = 0.15f;
    c->direction = 2;
    wheels[i] = w->addComponent<RigidBody>();
    wheels[i]->maxAngularVelocity = 60;
    wheels[i]->freezePositionZ = true;
    auto* h = w->addComponent<HingeJoint>();
    h->connectedBody = body->refAs<RigidBody>();
    h->axis = {0, 0, 1};
  }
  Object* hipsObj = make("Hips", {0, 2.1f, 0}, 10);
  hipsObj->addComponent<SphereCollider>()->radius = 0.2f;
  auto* hipsBody = hipsObj->addComponent<RigidBody>();
  hipsBody->mass = 3;
  auto* hips = hipsObj->addComponent<ConfigurableJoint>();
  hips->connectedBody = body->refAs<RigidBody>();
  hips->positionSpring = {800, 800, 800};
  hips->positionDamper = {40, 40, 40};
  // Turning is locked, while position is left to the spring and damper, which pull toward the
  // target that Script moves in each frame.
  hips->angularXMotion = hips->angularYMotion = hips->angularZMotion = ConfigurableJoint::Locked;
  Object* mover = make("Mover", {6, 0.5f, 0}, 8);
  mover->addComponent<BoxCollider>()->size = {1, 0.4f, 2};
  std::vector<float> out;
  Object* s = engine.createObject("Script");
  auto* script = s->addComponent<Script>();
  // Script uses its four pointers without checks, so they are all set before runFor.
  script->wheel = wheels[0];
  script->body = body;
  script->hips = hips;
  script->mover = mover;
  // Added after Script on the same object, so a frame is recorded after Script has made its
  // changes in it.
  auto* rec = s->addComponent<Recorder>();
  rec->out = &out;
  rec->bodies = {body, wheels[0], wheels[1], hipsBody};
  engine.runFor(10);
  return out;
}

TEST(PhysicsDeterminism, TwoRunsOfTheSameTenSecondScriptEndBitIdentical) {
  std::vector<float> a = runScript();
  std::vector<float> b = runScript();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 4000u);
  // Compares the bits, which is stricter than == on floats: 0 and -0 would count as different. The
  // index a.size() - 40 below is the first number of the last frame, the body's x.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // The script did move things: the bike rode off.
  EXPECT_GT(std::fabs(a[a.size() - 40] - a[0]), 1.0f);
}

}  // namespace
}  // namespace sl::test

namespace sl::test {
namespace {

TEST_F(PhysicsTest, BodyRotationReadsAsEulerZThenXThenYInZeroTo360) {
  auto [o, rb] = body("Body", {0, 0, 0});
  rb->useGravity = false;
  // With gravity and drag off the spin stays at 90 degrees a second, so whole seconds fall on
  // quarter turns.
  rb->angularDrag = 0;
  rb->setAngularVelocity({0, 0, kPi / 2});  // a quarter turn a second, front rising
  const float expected[] = {90, 180, 270, 0};
  for (float e : expected) {
    run(1);
    float z = rb->eulerAngles().z;
    EXPECT_GE(z, 0.0f);
    EXPECT_LT(z, 360.0f);
    // An angle next to 0 can read just below 360: 359.5 against 0 gives d = 359.5, and min(359.5,
    // 0.5) is the true gap of 0.5.
    float d = std::fabs(z - e);
    EXPECT_LT(std::min(d, 360 - d), 1.0f) << "expected " << e << ", read " << z;
  }
}

struct WheelCase {
  const char* name;
  std::function<void(Object*)> shape;
};

class DrivenWheel : public PhysicsTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(DrivenWheel, RollsTowardPlusXAlongTheProfileGround) {
  Object* g = object("Terrain", {0, 0, 0});
  auto* m = g->addComponent<MeshCollider>();
  for (int i = -5; i <= 200; ++i)
    m->profile.push_back({static_cast<float>(i), 0.02f * std::sin(static_cast<float>(i)), 0});
  Object* w = object("RearWheel", {0, 0.5f, 0});
  GetParam().shape(w);
  auto* rb = w->addComponent<RigidBody>();
  rb->mass = 5;
  // At a radius of 0.35 this caps the rolling speed at 30 × 0.35 = 10.5, or 42 in four seconds, of
  // which the test asks for 20.
  rb->maxAngularVelocity = 30;
  rb->freezePositionZ = rb->freezeRotationX = rb->freezeRotationY = true;
  auto* drive = w->addComponent<SpinWatch>();
  drive->wheel = rb;
  drive->speed = 20;
  run(4);
  // Rolling without much slip: v ≈ ω r toward +x for a negative z spin.
  EXPECT_GT(w->transform().position().x, 20.0f);
  EXPECT_NEAR(rb->velocity().x, -rb->angularVelocity().z * 0.35f, 1.5f);
  EXPECT_LT(std::fabs(w->transform().position().y - 0.35f), 0.3f);  // on the ground, not through it
}

INSTANTIATE_TEST_SUITE_P(
    Wheels, DrivenWheel,
    ::testing::Values(WheelCase{"sphere", [](Object* o) { o->addComponent<SphereCollider>()->radius = 0.35f; }},
                      WheelCase{"cylinder",
                                [](Object* o) {
                                  auto* c = o->addComponent<CylinderCollider>();
                                  c->radius = 0.35f;
                                  c->height = 0.15f;
                                  c->direction = 2;
                                }},
                      WheelCase{"capsule_along_z",
                                [](Object* o) {
                                  auto* c = o->addComponent<CapsuleCollider>();
                                  c->radius = 0.35f;
                                  c->height = 0.9f;
                                  c->direction = 2;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::test

namespace sl::test {
namespace {

// A wheel rolling across a mesh cut into many short triangles behaves as on one flat box:
// no hop and no braking at the seams between triangles.
class RollingAcrossSeams : public ::testing::TestWithParam<int> {};

TEST_P(RollingAcrossSeams, AsOnAPlane) {
  struct Run {
    float speed, maxLift;
  };
  // Runs one wheel in an engine of its own. GetParam() is a static member function, so the lambda
  // can call it without capturing the test.
  auto roll = [](bool mesh) {
    Engine e;
    Object* g = e.createObject("Ground");
    if (mesh) {
      auto* m = g->addComponent<MeshCollider>();
      // A point every 0.25 from -2.5 to 150. At 15 m/s the two measured seconds cover about 30,
      // some 120 seams.
      for (int i = -10; i <= 600; ++i) m->profile.push_back({static_cast<float>(i) * 0.25f, 0, 0});
    } else {
      // Centred at -0.5 and 1 high, so the top is at y = 0 like the profile; it spans x from -30
      // to 170.
      g->transform().setLocalPosition({70, -0.5f, 0});
      g->addComponent<BoxCollider>()->size = {200, 1, 10};
    }
    Object* w = e.createObject("Wheel");
    w->transform().setLocalPosition({0, 0.36f, 0});
    if (GetParam() == 0) {
      w->addComponent<SphereCollider>()->radius = 0.35f;
    } else {
      auto* c = w->addComponent<CapsuleCollider>();
      c->radius = 0.35f;
      c->height = 0.9f;
      c->direction = 2;
    }
    auto* rb = w->addComponent<RigidBody>();
    rb->mass = 5;
    rb->maxAngularVelocity = 60;
    rb->freezePositionZ = rb->freezeRotationX = rb->freezeRotationY = true;
    // The wheel starts 0.01 above its resting height; settling first keeps that drop out of the
    // measured lift.
    e.runFor(0.5);
    rb->setVelocity({15, 0, 0});
    // About -42.9, the spin of rolling without slip at 15 m/s, and still under the maximum of 60.
    // A mismatch would let friction change the speed on either ground.
    rb->setAngularVelocity({0, 0, -15 / 0.35f});
    Run r{0, 0};
    for (int i = 0; i < 100; ++i) {
      e.runFrame(0.02);
      r.maxLift = std::max(r.maxLift, w->transform().position().y - 0.35f);
    }
    r.speed = rb->velocity().x;
    return r;
  };
  Run plane = roll(false), mesh = roll(true);
  // Without this, two wheels that had both been braked would pass the comparison.
  EXPECT_GT(plane.speed, 14.0f);
  EXPECT_NEAR(mesh.speed, plane.speed, 0.1f);
  EXPECT_LT(mesh.maxLift, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Wheels, RollingAcrossSeams, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "sphere" : "capsule"); });

}  // namespace

// A body's pose is kept between syncs; whatever moves it from outside - its own transform, a
// parent's, or a new parent - is still seen by the very next query, with no step between.
TEST_F(PhysicsTest, BodiesMovedBetweenQueriesAreFoundWhereTheyNowAre) {
  struct Case {
    const char* name;
    void (*move)(Object* holder, Object* other, Object* box);
  };
  // Each move carries the box 6 along x: to 9 in the first two cases, to -3 in the others. The
  // half turn takes 3 to -3, and under the new parent at -6 the box keeps its local 3.
  const Case cases[] = {
      {"own position",
       [](Object*, Object*, Object* box) {
         box->transform().setLocalPosition(box->transform().localPosition() + Vec3{6, 0, 0});
       }},
      {"parent position",
       [](Object* holder, Object*, Object*) {
         holder->transform().setLocalPosition(holder->transform().localPosition() + Vec3{6, 0, 0});
       }},
      {"parent rotation",
       [](Object* holder, Object*, Object*) {
         holder->transform().setLocalRotation(Quat::euler({0, 0, 180}));
       }},
      {"new parent", [](Object*, Object* other, Object* box) { box->transform().setParent(other, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* holder = object("Holder", {0, 0, 0});
    Object* other = object("Other", {-6, 0, 0});
    Object* box = object("Box", {3, 0, 0}, holder);
    box->tag = "Moved";
    box->addComponent<BoxCollider>();
    // Kinematic, so that gravity cannot move the box and only the case's own move can.
    box->addComponent<RigidBody>()->isKinematic = true;
    run(0.1);
    auto tagBelow = [&](float x) { return world.raycast({x, 10, 0}, {0, -1, 0}, 20).tag; };
    EXPECT_EQ(tagBelow(3), "Moved");
    EXPECT_EQ(tagBelow(3), "Moved") << "a second query on an unmoved body";
    c.move(holder, other, box);
    const float x = box->transform().position().x;
    // The box is 1 wide, so a shift of more than 4 makes sure that the rays at x and at 3 cannot
    // both hit it.
    EXPECT_GT(std::fabs(x - 3), 4.0f);
    EXPECT_EQ(tagBelow(x), "Moved");
    EXPECT_EQ(tagBelow(3), "") << "nothing left where it was";
    holder->destroy();
    other->destroy();
    // Destruction is otherwise deferred to the end of a frame, and none runs here. The flush
    // clears the old objects before the next case builds its own; the box goes with whichever
    // parent it has by then.
    engine.flushDestroyed();
  }
}

}  // namespace sl::test
