// The side-view camera's framing on the real scenes and bikes, headless: the bike's pixels at
// 1280x720 come from projecting its meshes through the real camera.
#include "game/riding/camera_framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

constexpr int kW = 1280, kH = 720;

// Holds the bike near `target` m/s with the gas alone, as a player cruising does.
void cruise(Engine& e, Motorcycle_Controller& bike, float target) {
  // Writes the key state directly and must be called on each frame: at 14.9 m/s the gas goes down,
  // at 15.1 it comes up, so the speed hovers around the target.
  e.input().raw().keys[static_cast<std::size_t>(Key::Up)] = bike.body->velocity().x < target;
}

TEST(CameraFraming, AtCruisingSpeedTheBikeIsAtLeast80PixelsLongInEveryWorld) {
  struct Case {
    const char* world;
    int level;
  } cases[] = {{"forest", 1}, {"desert", 5}, {"snow", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world);
    CourseRide ride({"Level1", c.level}, nullptr);
    Engine& e = ride.engine();
    // -1 means the speed has not been reached yet. Afterwards it holds the time of first reaching
    // it, from which the four settling seconds count.
    double reached = -1;
    while (ride.time() < 30) {
      ride.frame();
      // Fetched anew on each frame and checked for null before use. The gas set below acts on the
      // next frame.
      Motorcycle_Controller* bike = ride.bike();
      ASSERT_TRUE(bike && !ride.crashed()) << "crashed at x=" << ride.position().x;
      cruise(e, *bike, 15.0f);
      if (reached < 0 && bike->body->velocity().x >= 15.0f) reached = ride.time();
      if (reached >= 0 && ride.time() > reached + 4.0) break;  // the camera has settled
    }
    // The loop also ends at 30 s, so this separates a bike that was too slow from a framing that
    // is wrong.
    ASSERT_GE(reached, 0) << "never reached 15 m/s";
    Motorcycle_Controller& bike = *ride.bike();
    const float v = bike.body->velocity().x;
    ASSERT_NEAR(v, 15.0f, 1.5f);
    const Camera* cam = Camera::mainCamera(e);
    ASSERT_NE(cam, nullptr);
    const ScreenBox box = screenBoxOf(bike.object(), *cam, kW, kH);
    ASSERT_TRUE(box.valid);
    std::printf("[ framing  ] %s at %.1f m/s: bike %.0f x %.0f px\n", c.world, v, box.width(), box.height());
    EXPECT_GE(box.width(), 80.0f);
    // Whole and clear of the edges, with the track ahead the larger part of the picture.
    EXPECT_GT(box.minX, kW * 0.1f);
    // In pixels the bike must lie between 128 and 640 across and between 72 and 648 up and down,
    // which leaves the right half of the picture for the track ahead.
    EXPECT_LT(box.maxX, kW * 0.5f);
    EXPECT_GT(box.minY, kH * 0.1f);
    EXPECT_LT(box.maxY, kH * 0.9f);
  }
}

// At v m/s a second of track is v metres, so the margin is the visible length minus v: seeing 27 m
// at 25 m/s leaves 2. The smallest margin of the whole ride counts, not the one at the end.
TEST(CameraFraming, EveryBikeSeesASecondOfTrackAheadAllTheWayToTopSpeed) {
  for (int b = 0; b < 5; ++b) {
    SCOPED_TRACE("bike " + std::to_string(b));
    testing::PracticeRide ride(b, -400.0f);  // the long flat, to x = 60
    const Camera* cam = Camera::mainCamera(ride.engine);
    ASSERT_NE(cam, nullptr);
    ride.key(Key::Up, true);
    auto* wheel = ride.bike().frontWheel->object().getComponent<SphereCollider>();
    ASSERT_NE(wheel, nullptr);
    float worst = 1e9f, worstAt = 0, top = 0, smallest = 1e9f;
    // Stops 20 m before the flat ends, so that no slope enters the measurement.
    while (ride.bodyPos().x < 40.0f && ride.engine.time().time < 40.0) {
      ride.frames(1);
      ASSERT_FALSE(Motorcycle_Controller::crash);
      const float v = ride.body().velocity().x;
      top = std::max(top, v);
      // Skips the launch, where a second of travel is under 5 m.
      if (v < 5.0f) continue;
      // The track ahead is counted from the tyre's front edge, the axle plus the radius, not from
      // the middle of the bike.
      const float front = ride.bike().frontWheel->position().x + wheel->radius;
      // One side is cast to float because 1280 / 720 in integers would give an aspect of 1 instead
      // of 1.78.
      const float ahead = visibleAheadOf(*cam, float(kW) / kH, front, ride.bodyPos().z);
      if (ahead - v < worst) worst = ahead - v, worstAt = v;
      const ScreenBox box = screenBoxOf(ride.bike().object(), *cam, kW, kH);
      ASSERT_TRUE(box.valid);
      ASSERT_GT(box.minX, 0.0f) << "the bike stays in the picture at " << v << " m/s";
      smallest = std::min(smallest, box.width());
    }
    const float end = ride.body().velocity().x;
    std::printf("[ framing  ] bike %d: top %.1f m/s, least margin %.1f m at %.1f m/s, smallest %.0f px\n", b, top,
                worst, worstAt, smallest);
    ASSERT_GT(top, 25.0f);
    // The loop can also end by time or with a slowing bike. Being within 1 m/s of the peak at the
    // end shows that top speed was held.
    ASSERT_GT(end, top - 1.0f) << "rode on at top speed to the end of the flat";
    EXPECT_GE(worst, 0.0f) << "less than a second of track ahead at " << worstAt << " m/s";
  }
}

}  // namespace
}  // namespace sl::game
