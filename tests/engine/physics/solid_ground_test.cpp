// Profile ground is solid: a body whose centre ends up inside it (spawned, teleported or
// shoved there) comes back out on top instead of being pushed down through the surface, as
// from a box. A body beside a step, in the air, is not lifted onto it.
#include <cmath>
#include <functional>
#include <string>

#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

enum class Ground { ProfileLeftToRight, ProfileRightToLeft, Box };

struct Buried {
  const char* name;
  Ground ground;
  std::function<void(Object*)> shape;
  float startY;  // of the centre: below the top at y = 0
  float restY;
};

void sphere(Object* o) { o->addComponent<SphereCollider>()->radius = 0.35f; }
void box(Object* o) { o->addComponent<BoxCollider>()->size = {1, 1, 1}; }
void capsule(Object* o) {
  auto* c = o->addComponent<CapsuleCollider>();
  c->radius = 0.25f;
  c->height = 1.5f;
  c->direction = 0;
}

const Buried kBuried[] = {
    {"sphere_in_profile", Ground::ProfileLeftToRight, sphere, -0.1f, 0.35f},
    {"sphere_in_reversed_profile", Ground::ProfileRightToLeft, sphere, -0.1f, 0.35f},
    {"sphere_in_box", Ground::Box, sphere, -0.1f, 0.35f},
    {"box_in_profile", Ground::ProfileLeftToRight, box, -0.2f, 0.5f},
    {"box_in_reversed_profile", Ground::ProfileRightToLeft, box, -0.2f, 0.5f},
    {"box_in_box", Ground::Box, box, -0.2f, 0.5f},
    {"capsule_in_profile", Ground::ProfileLeftToRight, capsule, -0.05f, 0.25f},
    {"capsule_in_box", Ground::Box, capsule, -0.05f, 0.25f},
};

class BuriedBody : public PhysicsTest, public ::testing::WithParamInterface<Buried> {};

TEST_P(BuriedBody, ComesBackOutOnTop) {
  const Buried& c = GetParam();
  Object* g = object("Ground", {0, 0, 0});
  if (c.ground == Ground::Box) {
    g->transform().setLocalPosition({0, -1, 0});
    g->addComponent<BoxCollider>()->size = {40, 2, 10};
  } else {
    auto* m = g->addComponent<MeshCollider>();
    for (int i = -20; i <= 20; ++i) m->profile.push_back({static_cast<float>(i) * 0.5f, 0, 0});
    if (c.ground == Ground::ProfileRightToLeft) std::reverse(m->profile.begin(), m->profile.end());
  }
  Object* o = object("Buried", {0.2f, c.startY, 0});
  c.shape(o);
  auto* rb = o->addComponent<RigidBody>();
  rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
  float lowest = c.startY;
  for (int i = 0; i < 150; ++i) {
    engine.runFrame(0.02);
    lowest = std::min(lowest, o->transform().position().y);
  }
  EXPECT_GT(lowest, c.startY - 0.05f) << "pushed down into the ground";
  EXPECT_NEAR(o->transform().position().y, c.restY, 0.03f);
  EXPECT_LT(rb->velocity().length(), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Starts, BuriedBody, ::testing::ValuesIn(kBuried),
                         [](const auto& info) { return std::string(info.param.name); });

// A crate pushed against a 0.6-m step from the low side touches the step's top at its edge
// with its centre below that top: it stays down against the face, not lifted onto the step.
TEST_F(PhysicsTest, ABodyBesideAStepStaysOnTheLowSide) {
  Object* g = object("Ground", {0, 0, 0});
  g->addComponent<MeshCollider>()->profile = {{-10, 0, 0}, {0, 0, 0}, {0, 0.6f, 0}, {10, 0.6f, 0}};
  Object* o = object("Crate", {-0.52f, 0.5f, 0});
  box(o);
  auto* rb = o->addComponent<RigidBody>();
  rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
  float highest = 0;
  for (int i = 0; i < 100; ++i) {
    rb->addForce({30, 0, 0});  // pressing on the face
    engine.runFrame(0.02);
    highest = std::max(highest, o->transform().position().y);
  }
  EXPECT_LT(highest, 0.55f);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(o->transform().position().x, -0.45f);
}

}  // namespace
}  // namespace sl::test
