// How the bikes feel: wheelies that rise and come down, and a plain ride over the table-top
// jump that lands without flipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

INSTANTIATE_TEST_SUITE_P(Garage, Feel, ::testing::Range(0, 5));

}  // namespace
}  // namespace sl::game
