#include <gtest/gtest.h>

#include "engine/core/math.h"

using sl::Quat;
using sl::Vec3;

// Euler angles are applied about z, then x, then y, and read back in [0, 360).
TEST(Math, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0},  {0, 0, 90},   {0, 0, 270}, {30, 0, 0},
                        {0, 45, 0}, {10, 20, 30}, {0, 0, 359}, {350, 200, 10}};
  for (Vec3 c : cases) {
    Vec3 back = Quat::euler(c).eulerAngles();
    Quat q1 = Quat::euler(c), q2 = Quat::euler(back);
    EXPECT_GT(std::fabs(sl::dot(q1, q2)), 0.9999f) << c.x << "," << c.y << "," << c.z;
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
  }
  EXPECT_NEAR(Quat::euler({0, 0, -90}).eulerAngles().z, 270, 1e-3);
}

TEST(Math, EulerOrderIsZThenXThenY) {
  // Rotating +x by z=90 gives +y; then x=90 takes +y to +z.
  Vec3 v = Quat::euler({90, 0, 90}).rotate({1, 0, 0});
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, 0, 1e-5);
  EXPECT_NEAR(v.z, 1, 1e-5);
}
