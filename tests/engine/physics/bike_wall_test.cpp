// The real bike and rider ridden flat out into a 10-cm wall on the practice ground: no part
// of the bike or the rider ever gets through it, at the bike's own top speed or thrown far
// faster than any ride can go.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/riding/ride_fixture.h"

namespace sl::game::testing {
namespace {

constexpr float kWallX = 55.0f;  // on the flat before the first ramp
constexpr float kWallHalf = 0.05f;

struct WallRun {
  const char* name;
  float startX;
  float boost;  // 0: throttle only; otherwise every body is sent at this speed toward the wall
};

const WallRun kRuns[] = {
    {"throttle_from_the_start", -35.0f, 0},
    {"thrown_at_40_mps", 40.0f, 40},
    {"thrown_at_90_mps", 45.0f, 90},
};

class ThinWallRide : public ::testing::TestWithParam<WallRun> {};

TEST_P(ThinWallRide, NothingOfTheBikeOrRiderPassesTheWall) {
  const WallRun& run = GetParam();
  PracticeRide ride(0, run.startX);
  Object* wall = ride.engine.createObject("ThinWall");
  wall->transform().setLocalPosition({kWallX, 6, 0});
  wall->addComponent<BoxCollider>()->size = {2 * kWallHalf, 12, 6};

  Object* bike = ride.engine.find("Bike");
  ASSERT_NE(bike, nullptr);
  std::vector<RigidBody*> bodies = bike->getComponentsInChildren<RigidBody>();
  ASSERT_EQ(bodies.size(), 12u);  // body, two forks, two wheels, seven rider parts

  ride.key(Key::Up, true);
  if (run.boost > 0) {
    ride.seconds(0.3);
    for (RigidBody* b : bodies) b->setVelocity({run.boost, 0, 0});
  }
  float fastest = 0, farthest = -1e9f;
  std::string farthestName;
  for (int f = 0; f < 600; ++f) {  // 12 s
    ride.frames(1);
    fastest = std::max(fastest, ride.body().speed());
    for (RigidBody* b : bodies) {
      const float x = b->position().x;
      if (x > farthest) {
        farthest = x;
        farthestName = b->object().path();
      }
    }
  }
  // It did get there, and hard: the wall stopped it.
  EXPECT_GT(farthest, kWallX - 1.5f);
  EXPECT_GT(fastest, run.boost > 0 ? run.boost * 0.8f : 12.0f);
  EXPECT_TRUE(Motorcycle_Controller::crash);
  // No centre of any part ever reached the wall's near face.
  EXPECT_LT(farthest, kWallX - kWallHalf) << farthestName;
}

INSTANTIATE_TEST_SUITE_P(Speeds, ThinWallRide, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The sweeps and the solid-ground contacts keep runs repeatable: the same throw into the
// wall twice gives bit-identical poses of every part, every frame.
TEST(ThinWallRideRepeat, TheSameThrowTwiceIsBitIdentical) {
  auto throwIntoTheWall = [] {
    PracticeRide ride(0, 45.0f);
    Object* wall = ride.engine.createObject("ThinWall");
    wall->transform().setLocalPosition({kWallX, 6, 0});
    wall->addComponent<BoxCollider>()->size = {2 * kWallHalf, 12, 6};
    std::vector<RigidBody*> bodies = ride.engine.find("Bike")->getComponentsInChildren<RigidBody>();
    ride.key(Key::Up, true);
    ride.seconds(0.3);
    for (RigidBody* b : bodies) b->setVelocity({90, 0, 0});
    std::vector<float> poses;
    for (int f = 0; f < 200; ++f) {
      ride.frames(1);
      for (RigidBody* b : bodies) {
        const Vec3 p = b->position();
        const Quat q = b->rotation();
        poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
      }
    }
    return poses;
  };
  const std::vector<float> a = throwIntoTheWall(), b = throwIntoTheWall();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), 200u * 12u * 7u);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace sl::game::testing
