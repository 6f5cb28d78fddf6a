// How the bikes feel: wheelies that rise, hold and come down, a lean forward that keeps the
// drive, flips that take about a second and stop when the lean is let go, a plain ride over the
// table-top jump that lands without flipping, and a camera that shows a second of track ahead
// at top speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "game/riding/camera_look_ahead.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

using testing::PracticeRide;

class Feel : public ::testing::TestWithParam<int> {};

TEST_P(Feel, AWheelieRisesWhileLeaningBackAndComesDownOnRelease) {
  PracticeRide ride(GetParam(), -38.0f);  // the far end of the flat start, away from the ramp
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([&] { return ride.body().speed() > 10.0f; }, 5.0));
  ride.key(Key::Left, true);
  const bool lifted = ride.until([&] { return ride.pitch() > 10.0f; }, 2.0);
  ride.key(Key::Left, false);
  ASSERT_TRUE(lifted) << "holding lean back lifts the front";
  EXPECT_TRUE(ride.bike().onGround()) << "on the rear wheel";
  float highest = 0;
  const bool down = ride.until(
      [&] {
        highest = std::max(highest, ride.pitch());
        return ride.pitch() < 3.0f;
      },
      2.0);
  EXPECT_TRUE(down);
  EXPECT_LT(highest, 45.0f);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  EXPECT_LT(ride.bodyPos().x, 58.0f) << "the ramp must not be reached";
}

TEST_P(Feel, ThrottleAloneOverTheTableTopLandsUpright) {
  PracticeRide ride(GetParam());
  ride.key(Key::Up, true);
  float steepest = 0;
  const bool past = ride.until(
      [&] {
        steepest = std::max(steepest, std::fabs(ride.pitch()));
        return ride.bodyPos().x > 125.0f;
      },
      20.0);
  EXPECT_TRUE(past);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  EXPECT_EQ(Motorcycle_Controller::score, 0) << "no flip without leaning";
  EXPECT_LT(steepest, 60.0f);
}

// Keyboard and pad drive and lean at once: from a standstill, gas with lean back pulls the
// bike away on its rear wheel.
TEST_P(Feel, GasWithLeanBackFromAStandstillIsAWheelie) {
  struct Way {
    const char* what;
    Key gas, lean;
  } ways[] = {{"arrows", Key::Up, Key::Left}, {"WASD", Key::W, Key::A}};
  for (const Way& w : ways) {
    PracticeRide ride(GetParam(), -38.0f);
    ride.frames(25);  // settled on its wheels
    const float x0 = ride.bodyPos().x;
    ride.key(w.gas, true);
    ride.key(w.lean, true);
    float highest = 0, frontLift = 0, liftedFor = 0;
    const float groundY = ride.bike().frontWheel->position().y;
    for (int f = 0; f < 150; ++f) {
      ride.frames(1);
      highest = std::max(highest, ride.pitch());
      const float lift = ride.bike().frontWheel->position().y - groundY;
      frontLift = std::max(frontLift, lift);
      if (lift > 0.1f) liftedFor += 0.02f;
    }
    EXPECT_TRUE(ride.bike().accelerate && ride.bike().left) << w.what;
    EXPECT_GT(ride.bodyPos().x - x0, 5.0f) << w.what << ": it drives while leaning";
    EXPECT_GT(frontLift, 0.3f) << w.what << ": the front wheel comes up";
    EXPECT_GE(liftedFor, 1.0f) << w.what << ": and stays up";
    EXPECT_LT(highest, 45.0f) << w.what << ": without looping";
    EXPECT_FALSE(Motorcycle_Controller::crash) << w.what;
  }
}

// From a rolling start at 5 m/s, gas with lean back stands the bike on its rear wheel at 15 to
// 25 degrees and keeps it there while the lean is held, at 50 and at 60 frames a second.
TEST_P(Feel, LeanBackWithGasFromFiveMetresASecondHoldsTheFrontUpForTwoSeconds) {
  for (const double frame : {0.02, 1.0 / 60.0}) {
    PracticeRide ride(GetParam(), -400.0f);
    ride.frames(25);
    ride.key(Key::Up, true);
    ASSERT_TRUE(ride.until([&] { return ride.body().speed() > 5.0f; }, 3.0));
    ride.key(Key::Left, true);
    float highest = 0, inBand = 0, longest = 0;
    const float groundY = ride.bike().rearWheel->position().y;
    for (double t = 0; t < 4.0; t += frame) {
      ride.engine.runFrame(frame);
      const float p = ride.pitch();
      highest = std::max(highest, p);
      const bool held = p >= 15.0f && p <= 25.0f && ride.bike().frontWheel->position().y > groundY + 0.3f;
      inBand = held ? inBand + static_cast<float>(frame) : 0.0f;
      longest = std::max(longest, inBand);
    }
    EXPECT_GE(highest, 15.0f) << "frame " << frame;
    EXPECT_LE(highest, 25.0f) << "frame " << frame;
    EXPECT_GE(longest, 2.0f) << "frame " << frame << ": seconds held at 15 to 25 degrees";
    EXPECT_TRUE(ride.bike().onGround()) << "frame " << frame << ": on the rear wheel";
    EXPECT_FALSE(Motorcycle_Controller::crash) << "frame " << frame;
  }
}

// Leaning forward with both wheels down must not cost the drive: from a standstill, gas with
// lean forward held goes as far in 9 s as gas alone.
TEST_P(Feel, LeaningForwardOnTheGroundKeepsTheDrive) {
  float gone[2] = {};
  for (int leaning = 0; leaning < 2; ++leaning) {
    PracticeRide ride(GetParam(), -400.0f);
    ride.frames(25);
    const float x0 = ride.bodyPos().x;
    ride.key(Key::Up, true);
    ride.key(Key::Right, leaning == 1);
    ride.seconds(9.0);
    gone[leaning] = ride.bodyPos().x - x0;
    EXPECT_FALSE(Motorcycle_Controller::crash);
  }
  EXPECT_GT(gone[0], 50.0f);
  EXPECT_GE(gone[1], 0.97f * gone[0]) << "gas alone " << gone[0] << " m, with lean forward " << gone[1] << " m";
}

// Total turn of the body since the last call, in degrees, unwrapped.
struct TurnCounter {
  float last, total = 0;
  explicit TurnCounter(float z) : last(z) {}
  float update(float z) {
    float d = z - last;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    last = z;
    total += d;
    return total;
  }
};

constexpr float kKickerLipX = 72.0f;

// Throttle to the kicker's lip and let go of the gas there.
void rideToTheLip(PracticeRide& ride) {
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([&] { return ride.bodyPos().x > kKickerLipX - 0.5f; }, 20.0));
  ride.key(Key::Up, false);
}

TEST_P(Feel, HoldingALeanInTheAirTurnsAFullRotationInAboutASecond) {
  struct Way {
    Key lean;
    float sign;
  } ways[] = {{Key::Left, 1}, {Key::Right, -1}};
  for (const Way& w : ways) {
    PracticeRide ride(GetParam());
    rideToTheLip(ride);
    ride.key(w.lean, true);
    TurnCounter turn(ride.body().eulerAngles().z);
    const double t0 = ride.engine.time().time;
    const bool full = ride.until([&] { return w.sign * turn.update(ride.body().eulerAngles().z) >= 360.0f; }, 2.0);
    const double took = ride.engine.time().time - t0;
    ASSERT_TRUE(full) << "lean " << w.sign << ": turned " << turn.total << " degrees";
    EXPECT_GE(took, 0.9) << "lean " << w.sign;
    EXPECT_LE(took, 1.4) << "lean " << w.sign;
  }
}

TEST_P(Feel, LettingGoOfTheLeanInTheAirStopsTheSpinWithinAQuarterTurn) {
  PracticeRide ride(GetParam());
  rideToTheLip(ride);
  ride.key(Key::Left, true);
  ride.seconds(0.5);
  ride.key(Key::Left, false);
  ASSERT_TRUE(ride.bike().inAir());
  const float spinning = ride.body().angularVelocity().z;
  ASSERT_GT(spinning, 3.0f) << "turning fast when let go";
  TurnCounter turn(ride.body().eulerAngles().z);
  for (int f = 0; f < 25 && ride.bike().inAir(); ++f) {  // half a second, or until it lands
    ride.frames(1);
    turn.update(ride.body().eulerAngles().z);
  }
  EXPECT_LT(turn.total, 90.0f) << "from " << spinning << " rad/s";
  EXPECT_LT(std::fabs(ride.body().angularVelocity().z), 0.3f * spinning);
}

TEST_P(Feel, LeanBackWithGasHoldsAWheelieThatLeanForwardBringsDown) {
  PracticeRide ride(GetParam(), -400.0f);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([&] { return ride.body().speed() > 10.0f; }, 6.0));
  ride.key(Key::Left, true);
  float up = 0, highest = 0;
  const float groundY = ride.bike().rearWheel->position().y;  // both wheels stand level here
  for (int f = 0; f < 125; ++f) {                             // 2.5 s with the lean held
    ride.frames(1);
    highest = std::max(highest, ride.pitch());
    if (ride.bike().frontWheel->position().y > groundY + 0.1f) up += 0.02f;
  }
  EXPECT_GE(up, 1.0f) << "the front wheel is up for a second or more";
  EXPECT_LT(highest, 45.0f) << "without looping";
  EXPECT_TRUE(ride.bike().onGround()) << "on the rear wheel";
  ride.key(Key::Left, false);
  ride.key(Key::Right, true);
  EXPECT_TRUE(ride.until([&] { return ride.pitch() < 2.0f; }, 1.0)) << "lean forward brings it down";
  EXPECT_FALSE(Motorcycle_Controller::crash);
}

// What the camera shows ahead of the bike: the right edge of the picture at the bike's depth.
float trackAhead(Engine& engine, float bikeX) {
  Camera* cam = Camera::mainCamera(engine);
  const Vec3 c = cam->object().transform().position();
  const float halfHeight = -c.z * std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
  return c.x + halfHeight * 16.0f / 9.0f - bikeX;  // the game's 1280 x 720 window
}

struct TopRun {
  float topSpeed = 0, secondsTo20 = 0, secondsAhead = 0;
};

TopRun throttleDownTheRunUp(int bike) {
  PracticeRide ride(bike, -430.0f);
  ride.key(Key::Up, true);
  TopRun r;
  while (ride.bodyPos().x < 50.0f && ride.engine.time().time < 40.0) {
    ride.frames(1);
    const float v = ride.body().velocity().x;
    if (r.secondsTo20 == 0 && v >= 20.0f) r.secondsTo20 = static_cast<float>(ride.engine.time().time);
    if (v > r.topSpeed) {
      r.topSpeed = v;
      r.secondsAhead = trackAhead(ride.engine, ride.bodyPos().x) / v;
    }
  }
  return r;
}

TEST_P(Feel, AtTopSpeedTheCameraShowsASecondOfTrackAhead) {
  const TopRun r = throttleDownTheRunUp(GetParam());
  EXPECT_GE(r.topSpeed, 25.0f);
  EXPECT_LE(r.topSpeed, 32.0f);
  EXPECT_GE(r.secondsAhead, 1.0f) << "at " << r.topSpeed << " m/s";
}

TEST(Garage, TopSpeedAndPickUpRiseThroughTheGarage) {
  TopRun prev;
  for (int bike = 0; bike < 5; ++bike) {
    const TopRun r = throttleDownTheRunUp(bike);
    if (bike > 0) {
      EXPECT_GT(r.topSpeed, prev.topSpeed + 0.5f) << "bike " << bike;
      EXPECT_LT(r.secondsTo20, prev.secondsTo20) << "bike " << bike;
    }
    prev = r;
  }
}

INSTANTIATE_TEST_SUITE_P(Garage, Feel, ::testing::Range(0, 5));

}  // namespace
}  // namespace sl::game
