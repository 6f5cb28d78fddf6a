/*
 * Checks the riding camera from its parts up to whole rides: the follower that copies its target's
 * x and y, the spring that eases values, and the look-ahead that chooses what is followed. While
 * riding, the follower's target is a point ahead of the bike; with look-ahead switched off it is
 * the bike's body, and after a crash the rider's left hand. The ride tests hold keys on the
 * practice ground, step frames and read the camera's transform back. Crashes are read from the
 * controller's static flags.
 */
#include "game/riding/camera_follow_2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "game/riding/camera_look_ahead.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

TEST(CameraFollow2D, TracksXYKeepsDepthAndRotation) {
  Engine engine;
  Object* target = engine.createObject("Bike");
  Object* camObj = engine.createObject("Main Camera");
  camObj->transform().setPosition({0, 2, -12});
  camObj->transform().setEulerAngles({0, 10, 0});
  // The camera is yawed by 10 degrees so that a follower resetting the rotation to identity would
  // be caught.
  const Quat rot = camObj->transform().rotation();
  auto* follow = camObj->addComponent<CameraFollow2D>();
  follow->target = target->ref();

  // The targets have depths of 0.5, 4 and 0, none of them the camera's -12, so a copied z would
  // show.
  const Vec3 path[] = {{3, 1, 0.5f}, {40, -2, 4}, {-5, 12, 0}};
  for (const Vec3& p : path) {
    target->transform().setPosition(p);
    engine.runFrames(1);
    const Vec3 c = camObj->transform().position();
    EXPECT_FLOAT_EQ(c.x, p.x);
    EXPECT_FLOAT_EQ(c.y, p.y);
    EXPECT_FLOAT_EQ(c.z, -12.0f);
    EXPECT_EQ(camObj->transform().rotation(), rot);
  }
  // A target that goes away leaves the camera where it is.
  target->destroy();
  // The target is held by a Ref that empties when the object is destroyed. The last x of -5 must
  // survive frames without a target.
  engine.runFrames(2);
  EXPECT_FLOAT_EQ(camObj->transform().position().x, -5.0f);
}

// Runs a spring for `seconds` in frames of dt toward a goal moving at goalVel from 0.
float springAfter(float seconds, float dt, float x0, float goal0, float goalVel, float w) {
  float x = x0, v = 0, goal = goal0;
  // Rounded, because a quotient just under a whole number would lose a frame when cut: 0.5 s is 15
  // frames at 30 fps and 72 at 144. The goal moves before the spring steps, so the gap is measured
  // against the goal of the same instant.
  for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) {
    goal += goalVel * dt;
    x = springStep(x, v, goal, goalVel, w, dt);
  }
  return x - goal;  // what is left of the gap
}

// The limits sit just above the exact curve, gap * (1 + wt) * e^(-wt). A 10-m gap with w = 4 after
// 2 s leaves 10 * 9 * e^-8 = 0.030 m, under 0.04; with w = 2 after 1 s it leaves 10 * 3 * e^-2 =
// 4.06 m, under 4.1.
TEST(CameraSpring, CriticallyDampedAtEveryFrameRate) {
  struct Case {
    const char* what;
    float seconds, x0, goal0, goalVel, w, maxGap;
  } cases[] = {
      {"a 10-m gap closes within 2 s", 2.0f, 0, 10, 0, 4, 0.04f},
      {"a steady goal is tracked without lag", 3.0f, 0, 0, 28, 4, 0.01f},
      {"a softer spring is still most of the way after 1 s", 1.0f, 0, 10, 0, 2, 4.1f},
  };
  for (const Case& c : cases)
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 144}) {
      const float gap = springAfter(c.seconds, dt, c.x0, c.goal0, c.goalVel, c.w);
      EXPECT_LT(std::fabs(gap), c.maxGap) << c.what << " at dt " << dt;
    }
  // Critically damped: closing a gap never overshoots.
  float x = 0, v = 0;
  // Five seconds at 60 fps, long enough for the gap to close completely, with a small tolerance
  // for float rounding at the goal.
  for (int i = 0; i < 300; ++i) {
    x = springStep(x, v, 10, 0, 4, 1.0f / 60);
    EXPECT_LE(x, 10.0f + 1e-4f);
  }
  // The same curve whatever the frame time.
  EXPECT_NEAR(springAfter(0.5f, 1.0f / 30, 0, 10, 0, 4), springAfter(0.5f, 1.0f / 144, 0, 10, 0, 4), 1e-3f);
}

// The practice ground's camera, ridden with throttle on the long flat.
struct CameraRide {
  testing::PracticeRide ride{0, -400.0f};
  CameraLookAhead& look() { return *ride.engine.findComponent<CameraLookAhead>(); }
  CameraFollow2D& follow() { return *ride.engine.findComponent<CameraFollow2D>(); }
  Vec3 camera() { return follow().object().transform().position(); }
};

TEST(CameraLookAhead, LeadsTheBikeAndPullsBackWithSpeed) {
  CameraRide r;
  ASSERT_NE(r.look().point(), nullptr);
  EXPECT_EQ(r.follow().target.get(), r.look().point()) << "the camera follows the look-ahead point";
  EXPECT_TRUE(r.look().point()->transform().childCount() == 0);
  // A few frames at a standstill, so the resting distance and height are checked before speed
  // changes them.
  r.ride.frames(10);
  EXPECT_NEAR(r.look().distance(), r.look().restDistance, 0.2f) << "at rest";
  EXPECT_NEAR(r.camera().x, r.ride.bodyPos().x, 0.2f);
  EXPECT_NEAR(r.camera().y, r.ride.bodyPos().y + 1.5f, 0.3f);

  r.ride.key(Key::Up, true);
  ASSERT_TRUE(r.ride.until([&] { return r.ride.body().speed() > 20.0f; }, 15.0));
  // The camera eases, so it gets a second to catch up after the bike passes 20 m/s.
  r.ride.seconds(1.0);
  const float v = r.ride.body().velocity().x;
  const float lead = r.camera().x - r.ride.bodyPos().x;
  // The lead is half a second of travel, capped at 14 m: 20 m/s gives 10 m, and the cap is reached
  // at 28 m/s. The wide tolerance covers the easing while the bike still accelerates.
  EXPECT_NEAR(lead, std::min(14.0f, v * 0.5f), 2.5f) << "at " << v << " m/s";
  // Eased toward the distance for this speed: further back than at rest, not yet all the way.
  EXPECT_GT(r.look().distance(), r.look().restDistance + 0.6f * (r.look().distanceFor(v) - r.look().restDistance));
  EXPECT_LE(r.look().distance(), r.look().distanceFor(v) + 0.1f);
  EXPECT_LT(r.look().distanceFor(15.0f), r.look().restDistance + 0.4f * (r.look().fastDistance - r.look().restDistance))
      << "close at cruising speed, most of the pull-back saved for top speed";
  EXPECT_NEAR(r.camera().z, -r.look().distance(), 1e-3f);
}

TEST(CameraLookAhead, SwitchedOffInSettingsTheCameraFollowsTheBike) {
  CameraRide r;
  // Switched off before the bike moves, with two frames for the change to take effect, so the
  // depth measured next is the resting one.
  r.ride.engine.settings().setInt(CameraLookAhead::kLookAheadKey, 0);
  r.ride.frames(2);
  // The camera's depth from the bike's plane (the plane itself may drift a hair).
  auto depth = [&] { return r.camera().z - r.ride.bodyPos().z; };
  const float restZ = depth();
  r.ride.key(Key::Up, true);
  float farthest = 0;
  for (int f = 0; f < 300; ++f) {
    r.ride.frames(1);
    farthest = std::max(farthest, std::fabs(depth() - restZ));
  }
  // Without real speed, an unchanged depth would prove nothing about the pull-back.
  ASSERT_GT(r.ride.body().speed(), 12.0f);
  EXPECT_EQ(r.follow().target.get(), &r.ride.body().object());
  EXPECT_NEAR(r.camera().x, r.ride.bodyPos().x, 1e-3f);
  EXPECT_LT(farthest, 0.01f) << "no pull-back with speed either: the picture stays at its distance";
  // And on again.
  r.ride.engine.settings().setInt(CameraLookAhead::kLookAheadKey, 1);
  r.ride.seconds(2.0);
  EXPECT_GT(r.camera().x, r.ride.bodyPos().x + 3.0f);
  // The camera looks from negative z, so further back means a smaller depth value.
  EXPECT_LT(depth(), restZ - 1.0f) << "on, it pulls back at speed";
}

TEST(CameraLookAhead, LandingsMoveThePictureLessThanTheBike) {
  testing::PracticeRide ride;  // from the start, over the table top
  auto& follow = *ride.engine.findComponent<CameraFollow2D>();
  ride.key(Key::Up, true);
  float bikeLow = 1e9f, bikeHigh = -1e9f, camLow = 1e9f, camHigh = -1e9f;
  float worstBikeStep = 0, worstCamStep = 0, lastBike = ride.bodyPos().y,
        lastCam = follow.object().transform().position().y;
  // The time limit keeps a stuck bike from looping forever; the assertion after the loop tells
  // arrival from timeout.
  while (ride.bodyPos().x < 110.0f && ride.engine.time().time < 20.0) {
    ride.frames(1);
    const float by = ride.bodyPos().y, cy = follow.object().transform().position().y;
    if (ride.bodyPos().x > 84.0f) {  // off the table top, down onto the landing
      bikeLow = std::min(bikeLow, by);
      bikeHigh = std::max(bikeHigh, by);
      camLow = std::min(camLow, cy);
      camHigh = std::max(camHigh, cy);
      worstBikeStep = std::max(worstBikeStep, std::fabs(by - lastBike));
      worstCamStep = std::max(worstCamStep, std::fabs(cy - lastCam));
    }
    // Updated on each frame, also before x = 84, so that the first step measured there is one
    // frame's move and not the whole climb so far.
    lastBike = by;
    lastCam = cy;
  }
  ASSERT_GT(ride.bodyPos().x, 110.0f);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  // A ratio rather than a length: if the bike's worst step is 0.2 m, the camera's must stay under
  // 0.12 m.
  EXPECT_LT(worstCamStep, worstBikeStep * 0.6f) << "the camera's largest jolt in one frame";
  EXPECT_LT(camHigh - camLow, bikeHigh - bikeLow + 0.5f);
}

TEST(CameraLookAhead, ACrashFollowsTheRiderAndShakes) {
  testing::PracticeRide ride(0, 169.0f - 8.0f);  // into the low beam
  auto& follow = *ride.engine.findComponent<CameraFollow2D>();
  auto& look = *ride.engine.findComponent<CameraLookAhead>();
  // Fetched before the crash, so the target can be compared with it on the very frame the crash is
  // flagged.
  Object* hand = &ride.bike().leftHand->object();
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 15.0));
  EXPECT_EQ(follow.target.get(), hand);
  EXPECT_EQ(look.subject(), nullptr);
  ride.frames(2);
  const Vec3 c = follow.object().transform().position(), h = hand->transform().position();
  EXPECT_GT(std::hypot(c.x - h.x, c.y - h.y), 1e-3f) << "shaken off the hand for a moment";
  ride.seconds(1.0);
  const Vec3 c2 = follow.object().transform().position(), h2 = hand->transform().position();
  // After a second the shake is over and the camera sits on the hand itself, with no lead or
  // height offset.
  EXPECT_NEAR(c2.x, h2.x, 1e-4f);
  EXPECT_NEAR(c2.y, h2.y, 1e-4f);
}

// Reduced motion: one switch, no shake on a crash and a camera that eases at half its rates.
TEST(CameraLookAhead, ReducedMotionNeitherShakesNorJolts) {
  // Over the table top and down its landing: the largest frame-to-frame change of the
  // camera's velocity, up-down and along.
  auto roughness = [](bool reduced) {
    testing::PracticeRide ride;
    ride.engine.settings().setInt(CameraLookAhead::kReducedMotionKey, reduced ? 1 : 0);
    auto& follow = *ride.engine.findComponent<CameraFollow2D>();
    ride.key(Key::Up, true);
    Vec3 last = follow.object().transform().position(), lastVel{0, 0, 0};
    float worst = 0;
    for (int f = 0; ride.bodyPos().x < 110.0f && ride.engine.time().time < 20.0; ++f) {
      ride.frames(1);
      const Vec3 now = follow.object().transform().position(), vel = now - last;
      // The velocities here are metres per frame, which is enough for comparing two rides with
      // each other. The first three frames are skipped, since lastVel starts at zero and the
      // camera is still settling.
      if (f > 2) worst = std::max(worst, std::hypot(vel.x - lastVel.x, vel.y - lastVel.y));
      last = now;
      lastVel = vel;
    }
    EXPECT_FALSE(Motorcycle_Controller::crash);
    return worst;
  };
  const float normal = roughness(false), gentle = roughness(true);
  EXPECT_LT(gentle, normal * 0.8f) << "normal " << normal << ", reduced " << gentle;

  testing::PracticeRide ride(0, 169.0f - 8.0f);  // into the low beam
  ride.engine.settings().setInt(CameraLookAhead::kReducedMotionKey, 1);
  auto& follow = *ride.engine.findComponent<CameraFollow2D>();
  Object* hand = &ride.bike().leftHand->object();
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 15.0));
  // Checked on each of the first 20 frames, because a check after a second would also pass with a
  // shake that had died away.
  for (int f = 0; f < 20; ++f) {
    ride.frames(1);
    const Vec3 c = follow.object().transform().position(), h = hand->transform().position();
    ASSERT_NEAR(c.x, h.x, 1e-4f) << "frame " << f << " after the crash";
    ASSERT_NEAR(c.y, h.y, 1e-4f) << "frame " << f << " after the crash";
  }
}

}  // namespace
}  // namespace sl::game
