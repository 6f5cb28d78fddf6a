// The pad on the real bike, headless on the practice ground with real Bullet: the triggers give
// gas and brake in proportion, the stick leans in proportion past its dead zone, a full pull or
// a d-pad press rides exactly as the keys do, and gas can latch on a press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/riding/ride_fixture.h"

namespace sl::game {
namespace {

using testing::PracticeRide;

// Where the bike's body is after the given input has been held from the start for `seconds`,
// and the highest its front rose on the way.
struct Outcome {
  Vec3 pos;
  float pitch = 0;
};
Outcome rideWith(const std::function<void(RawInput&)>& hold, double seconds, int deadZonePercent = 15) {
  PracticeRide ride(0, -300.0f);
  ride.engine.settings().setInt(Motorcycle_Controller::kPadDeadZoneKey, deadZonePercent);
  ride.spawn(0, -300.0f);  // made again, reading the dead zone
  ride.frames(20);         // settled on its wheels
  hold(ride.engine.input().raw());
  float top = ride.pitch();
  ride.until(
      [&] {
        top = std::max(top, ride.pitch());
        return false;
      },
      seconds);
  return {ride.bodyPos(), top};
}

void gasKey(RawInput& r) { r.keys[static_cast<std::size_t>(Key::Up)] = true; }

TEST(PadRide, TriggersAndStickGiveTheirShareAndAFullPullIsTheKey) {
  const Outcome key = rideWith(gasKey, 2.0);
  const Outcome full = rideWith([](RawInput& r) { r.triggerRight = 1.0f; }, 2.0);
  const Outcome half = rideWith([](RawInput& r) { r.triggerRight = 0.5f; }, 2.0);
  const Outcome resting = rideWith([](RawInput& r) { r.triggerRight = 0.03f; }, 2.0);
  const Outcome still = rideWith([](RawInput&) {}, 2.0);
  // A full pull is the key, to the bit.
  EXPECT_EQ(full.pos.x, key.pos.x);
  EXPECT_EQ(full.pos.y, key.pos.y);
  const float keyRun = key.pos.x - still.pos.x, halfRun = half.pos.x - still.pos.x;
  EXPECT_GT(keyRun, 5.0f);
  EXPECT_GT(halfRun, 0.2f * keyRun);
  EXPECT_LT(halfRun, 0.8f * keyRun) << "half a pull goes less far than a full one";
  EXPECT_EQ(resting.pos.x, still.pos.x) << "a trigger at rest gives no gas";

  // Leaning back on the way: the d-pad and a full stick are the key; part of the stick lifts
  // the front less; inside the dead zone it is no lean at all.
  auto withLean = [](auto lean) {
    return [lean](RawInput& r) {
      gasKey(r);
      lean(r);
    };
  };
  const Outcome leanKey =
      rideWith(withLean([](RawInput& r) { r.keys[static_cast<std::size_t>(Key::Left)] = true; }), 1.5);
  const Outcome leanPad = rideWith(withLean([](RawInput& r) { r.gamepad[kPadDpadLeft] = true; }), 1.5);
  const Outcome leanStick = rideWith(withLean([](RawInput& r) { r.stickX = -1.0f; }), 1.5);
  const Outcome leanPart = rideWith(withLean([](RawInput& r) { r.stickX = -0.8f; }), 1.5);
  const Outcome leanNone = rideWith(withLean([](RawInput& r) { r.stickX = -0.1f; }), 1.5);
  const Outcome gasOnly = rideWith(gasKey, 1.5);
  EXPECT_EQ(leanPad.pos.x, leanKey.pos.x);
  EXPECT_EQ(leanPad.pitch, leanKey.pitch);
  EXPECT_EQ(leanStick.pos.x, leanKey.pos.x);
  EXPECT_EQ(leanStick.pitch, leanKey.pitch);
  EXPECT_EQ(leanNone.pos.x, gasOnly.pos.x);
  EXPECT_EQ(leanNone.pitch, gasOnly.pitch);
  EXPECT_GT(leanKey.pitch, gasOnly.pitch + 5.0f) << "the full lean lifts the front";
  // Most of the stick leans back, but not enough to lift the front on the flat at this speed.
  EXPECT_NE(leanPart.pos.x, gasOnly.pos.x) << "part of the stick leans";
  EXPECT_LT(leanPart.pitch, leanKey.pitch) << "part of the stick lifts it less";

  // A wider dead zone swallows part of the stick that would lean.
  const Outcome wide = rideWith(withLean([](RawInput& r) { r.stickX = -0.45f; }), 1.5, 50);
  EXPECT_EQ(wide.pitch, gasOnly.pitch);
}

TEST(PadRide, ThePartPulledBrakeSlowsTheBikeLessThanTheFullOne) {
  auto brakeAfterRun = [](float pull) {
    PracticeRide ride(0, -300.0f);
    ride.frames(20);
    ride.key(Key::Up, true);
    ride.seconds(2.0);
    ride.key(Key::Up, false);
    if (pull >= 1)
      ride.key(Key::Down, true);
    else
      ride.engine.input().raw().triggerLeft = pull;
    ride.seconds(1.0);
    return ride.body().velocity().x;
  };
  const float coast = brakeAfterRun(0), part = brakeAfterRun(0.4f), full = brakeAfterRun(1);
  EXPECT_GT(coast, 3.0f);
  EXPECT_LT(part, coast - 0.2f) << "part of the trigger brakes";
  EXPECT_GT(part, full + 0.2f) << "but less than the full brake";
}

TEST(PadRide, WithHoldToToggleAPressLatchesTheGasAndTheNextLetsGo) {
  PracticeRide ride(0, -300.0f);
  ride.engine.settings().setInt(Motorcycle_Controller::kGasToggleKey, 1);
  ride.spawn(0, -300.0f);
  ride.frames(20);
  const float x0 = ride.bodyPos().x;
  ride.key(Key::Up, true);
  ride.frames(3);
  ride.key(Key::Up, false);
  ride.seconds(1.5);
  EXPECT_TRUE(ride.bike().accelerate) << "the gas stays on after the key is let go";
  const float x1 = ride.bodyPos().x;
  EXPECT_GT(x1 - x0, 3.0f);
  // The right trigger is a press too.
  ride.engine.input().raw().triggerRight = 1.0f;
  ride.frames(3);
  ride.engine.input().raw().triggerRight = 0.0f;
  ride.frames(2);
  EXPECT_FALSE(ride.bike().accelerate) << "the next press lets it go";
  // Latched again, the brake lets it go.
  ride.key(Key::Up, true);
  ride.frames(3);
  ride.key(Key::Up, false);
  ride.frames(10);
  EXPECT_TRUE(ride.bike().accelerate);
  ride.key(Key::Down, true);
  ride.frames(3);
  ride.key(Key::Down, false);
  ride.frames(2);
  EXPECT_FALSE(ride.bike().accelerate);
}

}  // namespace
}  // namespace sl::game
