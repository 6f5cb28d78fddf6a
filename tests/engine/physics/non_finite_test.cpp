// A body whose state stops being a finite number at run time is logged once and put to
// rest at its last finite pose; its object's transform, which the renderer draws, never
// holds a NaN or an infinity.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

int linesAbout(const std::string& path) {
  int n = 0;
  for (const LogLine& l : log::recent(1000))
    if (l.level == LogLevel::Error && l.text.find("\"" + path + "\"") != std::string::npos &&
        l.text.find("not a finite number") != std::string::npos)
      ++n;
  return n;
}

struct Poison {
  const char* name;
  std::function<void(RigidBody&)> apply;
};

const Poison kPoisons[] = {
    {"nan_velocity",
     [](RigidBody& rb) {
       rb.setVelocity({kNaN, 0, 0});
     }},
    {"nan_spin",
     [](RigidBody& rb) {
       rb.setAngularVelocity({0, 0, kNaN});
     }},
    {"infinite_force",
     [](RigidBody& rb) {
       rb.addForce({0, kInf, 0});
     }},
    {"infinite_impulse_off_centre",
     [](RigidBody& rb) {
       rb.addForceAtPosition({kInf, 0, 0}, rb.position() + Vec3{0, 1, 0}, ForceMode::Impulse);
     }},
};

class NonFiniteBody : public PhysicsTest, public ::testing::WithParamInterface<Poison> {};

TEST_P(NonFiniteBody, IsLoggedOnceAndRestsAtItsLastFinitePose) {
  log::clear();
  ground();
  auto [o, rb] = body("Victim", {0, 3, 0}, 2);
  // A second body hinged to it: whatever the solver hands it is caught too.
  auto [o2, rb2] = body<SphereCollider>("Partner", {1, 3, 0});
  auto* hinge = o2->addComponent<HingeJoint>();
  hinge->connectedBody = rb->refAs<RigidBody>();
  hinge->anchor = {-0.5f, 0, 0};
  hinge->axis = {0, 0, 1};
  run(0.3);  // falling
  const Vec3 before = o->transform().position();
  const Quat turn = o->transform().rotation();
  GetParam().apply(*rb);
  for (int i = 0; i < 60; ++i) {
    engine.runFrame(0.02);
    for (Object* x : {o, o2}) {
      ASSERT_TRUE(finite(x->transform().position())) << x->name << " at frame " << i;
      ASSERT_TRUE(finite(x->transform().rotation())) << x->name << " at frame " << i;
    }
  }
  EXPECT_EQ(linesAbout("Victim"), 1);
  const Vec3 now = o->transform().position();
  EXPECT_NEAR(now.x, before.x, 1e-4f);
  EXPECT_NEAR(now.y, before.y, 1e-4f);
  EXPECT_NEAR(now.z, before.z, 1e-4f);
  EXPECT_NEAR(std::fabs(dot(o->transform().rotation(), turn)), 1.0f, 1e-4f);
  EXPECT_TRUE(rb->isSleeping());
  EXPECT_EQ(rb->velocity().length(), 0.0f);
  EXPECT_EQ(rb->angularVelocity().length(), 0.0f);
  EXPECT_TRUE(finite(rb2->velocity()));
}

INSTANTIATE_TEST_SUITE_P(Poisons, NonFiniteBody, ::testing::ValuesIn(kPoisons),
                         [](const auto& info) { return std::string(info.param.name); });

// A non-finite pose written to a body's object by code is refused: the object goes back to
// the body's pose at once, and the body carries on as if nothing had been written.
TEST_F(PhysicsTest, ANonFinitePoseSetOnABodysObjectIsIgnored) {
  struct Write {
    const char* name;
    std::function<void(Transform&)> apply;
  };
  const Write writes[] = {
      {"nan position",
       [](Transform& t) {
         t.setLocalPosition({kNaN, 1, 0});
       }},
      {"infinite position",
       [](Transform& t) {
         t.setLocalPosition({0, -kInf, 0});
       }},
      {"nan rotation",
       [](Transform& t) {
         t.setLocalRotation({kNaN, 0, 0, 1});
       }},
  };
  for (const Write& w : writes) {
    Engine e;
    log::clear();
    Object* o = e.createObject("Victim");
    o->transform().setLocalPosition({0, 10, 0});
    o->addComponent<BoxCollider>();
    auto* rb = o->addComponent<RigidBody>();
    e.runFor(0.5);
    const float fallingAt = rb->velocity().y;
    w.apply(o->transform());
    e.runFrame(0.02);
    EXPECT_TRUE(finite(o->transform().position())) << w.name;
    EXPECT_TRUE(finite(o->transform().rotation())) << w.name;
    e.runFor(0.5);
    EXPECT_LT(rb->velocity().y, fallingAt - 4.0f) << w.name << ": still falling";
    EXPECT_NEAR(o->transform().position().y, 10 - 0.5f * 9.81f * 1.02f * 1.02f, 0.2f) << w.name;
    int lines = 0;
    for (const LogLine& l : log::recent(1000)) lines += l.text.find("\"Victim\"") != std::string::npos;
    EXPECT_EQ(lines, 1) << w.name;
  }
}

// Put to rest is not frozen for good: a finite push wakes it and it falls as before.
TEST_F(PhysicsTest, ABodyPutToRestMovesAgainWhenGivenAFiniteVelocity) {
  log::clear();
  ground();
  auto [o, rb] = body("Victim", {0, 3, 0});
  run(0.1);
  rb->setVelocity({kNaN, 0, 0});
  run(0.2);
  ASSERT_TRUE(rb->isSleeping());
  rb->setVelocity({0, -1, 0});
  run(3);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(linesAbout("Victim"), 1);
}

}  // namespace
}  // namespace sl::test
