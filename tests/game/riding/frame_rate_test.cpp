// The same ride in game time at different frame rates: the script's key times are turned into
// frame numbers at each rate, and the bike must end where it ends at the other rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ride_fixture.h"

namespace sl::game {
namespace {

using testing::PracticeRide;

struct KeyAt {
  double seconds;
  Key key;
  bool down;
};

// Rides bike 0 from the start of the practice ground for `seconds` of game time.
Vec3 rideAt(double frameTime, const std::vector<KeyAt>& script, double seconds) {
  PracticeRide ride;
  const long frames = std::lround(seconds / frameTime);
  std::size_t next = 0;
  for (long f = 0; f < frames; ++f) {
    while (next < script.size() && std::lround(script[next].seconds / frameTime) <= f) {
      ride.key(script[next].key, script[next].down);
      ++next;
    }
    ride.engine.runFrame(frameTime);
  }
  return ride.bodyPos();
}

struct Ride {
  const char* name;
  std::vector<KeyAt> script;
  float maxSpread;  // metres between the farthest apart of the end positions
};

class SameRide : public ::testing::TestWithParam<Ride> {};

TEST_P(SameRide, EndsInTheSamePlaceAtEveryFrameRate) {
  const Ride& r = GetParam();
  const double rates[] = {1.0 / 30, 1.0 / 60, 1.0 / 144};
  std::vector<Vec3> ends;
  for (double dt : rates) ends.push_back(rideAt(dt, r.script, 12.0));
  float spread = 0;
  for (const Vec3& a : ends)
    for (const Vec3& b : ends) spread = std::max(spread, (a - b).length());
  std::printf("%s: x at 30/60/144 fps = %.3f %.3f %.3f, spread %.3f m\n", r.name, ends[0].x, ends[1].x, ends[2].x,
              spread);
  EXPECT_LT(spread, r.maxSpread);
  EXPECT_GT(ends[0].x, 20.0f) << "the bike rode";
}

// Every rate has a frame at each sixth of a second, so the leaning rides' key times are the
// same game time at 30, 60 and 144 fps and the rides must agree. The throttle ride's press at
// 0.3 s falls between two frames at 144 fps and is rounded to the nearer one, a step sooner:
// the whole of its spread is that sampling, about one physics step of travel.
constexpr double sixth(int n) { return n / 6.0; }

INSTANTIATE_TEST_SUITE_P(Rides, SameRide,
                         ::testing::Values(Ride{"throttle", {{0.3, Key::Up, true}}, 1.0f},
                                           Ride{"wheelies",
                                                {{sixth(2), Key::Up, true},
                                                 {sixth(13), Key::Left, true},  // wheelie on the flat
                                                 {sixth(17), Key::Left, false},
                                                 {sixth(19), Key::Right, true},
                                                 {sixth(21), Key::Right, false},
                                                 {sixth(33), Key::Left,
                                                  true},  // over the table top, leaning back and forward
                                                 {sixth(36), Key::Left, false},
                                                 {sixth(38), Key::Right, true},
                                                 {sixth(40), Key::Right, false},
                                                 {sixth(48), Key::Down, true},
                                                 {sixth(52), Key::Down, false},
                                                 {sixth(57), Key::Left, true},
                                                 {sixth(61), Key::Left, false}},
                                                1.0f},
                                           Ride{"longLeans",
                                                {{sixth(2), Key::Up, true},
                                                 {sixth(6), Key::Left, true},
                                                 {sixth(16), Key::Left, false},
                                                 {sixth(26), Key::Left, true},
                                                 {sixth(34), Key::Left, false},
                                                 {sixth(42), Key::Right, true},
                                                 {sixth(47), Key::Right, false}},
                                                1.0f}),
                         [](const ::testing::TestParamInfo<Ride>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::game
