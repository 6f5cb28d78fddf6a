// Bodies under gravity, at rest, kinematic, frozen and clamped; all on real Bullet.
#include <cmath>

#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

TEST_F(PhysicsTest, SmokeBoxFalls) {
  ground();
  auto [o, rb] = body("Box", {0, 3, 0});
  run(3);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace sl::test
