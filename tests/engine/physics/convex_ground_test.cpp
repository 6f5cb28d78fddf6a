// Ground built of convex pieces from point lists (one quad prism per profile segment, the
// way a terrain builder makes it): bodies rest on it, fast ones do not pass through it, and
// a wheel rolls across the seams between pieces as on one plane.
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

// One convex MeshCollider per segment of the profile: the segment's two points and the same
// two points `thickness` lower, extruded over depth.
void convexGround(Engine& e, const std::vector<Vec3>& profile, float thickness = 2, float depth = 6) {
  Object* root = e.createObject("Ground");
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    Object* piece = e.createObject("Piece" + std::to_string(i), root);
    auto* m = piece->addComponent<MeshCollider>();
    m->convex = true;
    const Vec3 a = profile[i], b = profile[i + 1];
    for (float z : {-depth / 2, depth / 2})
      for (const Vec3& p : {a, b, Vec3{b.x, b.y - thickness, 0}, Vec3{a.x, a.y - thickness, 0}})
        m->vertices.push_back({p.x, p.y, z});
  }
}

TEST(ConvexGround, AWheelRollsAcrossItsSeamsAsOnAPlane) {
  struct Run {
    float speed = 0, maxLift = 0;
  };
  auto roll = [](bool pieces) {
    Engine e;
    if (pieces) {
      std::vector<Vec3> profile;
      for (int i = -10; i <= 600; ++i) profile.push_back({static_cast<float>(i) * 0.25f, 0, 0});
      convexGround(e, profile);
    } else {
      Object* g = e.createObject("Ground");
      g->transform().setLocalPosition({70, -0.5f, 0});
      g->addComponent<BoxCollider>()->size = {200, 1, 10};
    }
    Object* w = e.createObject("Wheel");
    w->transform().setLocalPosition({0, 0.36f, 0});
    w->addComponent<SphereCollider>()->radius = 0.35f;
    auto* rb = w->addComponent<RigidBody>();
    rb->mass = 5;
    rb->maxAngularVelocity = 60;
    rb->freezePositionZ = rb->freezeRotationX = rb->freezeRotationY = true;
    e.runFor(0.5);
    const float rest = w->transform().position().y;  // a hull's surface lies its margin (1 cm) out
    rb->setVelocity({15, 0, 0});
    rb->setAngularVelocity({0, 0, -15 / 0.35f});
    Run r;
    for (int i = 0; i < 100; ++i) {
      e.runFrame(0.02);
      r.maxLift = std::max(r.maxLift, w->transform().position().y - rest);
    }
    r.speed = rb->velocity().x;
    return r;
  };
  Run plane = roll(false), pieces = roll(true);
  EXPECT_GT(plane.speed, 14.0f);
  EXPECT_NEAR(pieces.speed, plane.speed, 0.1f);
  EXPECT_LT(pieces.maxLift, 0.01f);
}

}  // namespace
}  // namespace sl::test
