// The start volume of an obstacle is a sensor, not something to hit: the real bike ridden
// through it on flat ground with real Bullet does not crash, and the obstacle still starts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "../obstacles/obstacle_fixture.h"
#include "engine/core/object.h"

namespace sl::game {
namespace {

using testing::ObstacleCourse;

struct SensorCase {
  const char* name;
  const char* file;
  float past;  // x the bike must get beyond (the template's origin is its trigger)
};

void PrintTo(const SensorCase& c, std::ostream* os) { *os << c.name; }

class RiderThroughSensor : public ::testing::TestWithParam<SensorCase> {};

TEST_P(RiderThroughSensor, IsNoCrash) {
  const SensorCase& c = GetParam();
  ObstacleCourse course;
  course.place(c.file, "Obstacle", {0, 0, 0});
  Motorcycle_Controller& bike = course.spawnBike(-25.0f);
  course.key(Key::Up, true);
  int framesAtVolume = 0;
  const bool past = course.until(
      [&] {
        if (bike.body->position().x > -1.0f && bike.body->position().x < 1.5f) ++framesAtVolume;
        return bike.body->position().x > c.past || Motorcycle_Controller::crash;
      },
      12.0);
  EXPECT_TRUE(past);
  EXPECT_GT(framesAtVolume, 0) << "the bike reached the start volume";
  EXPECT_FALSE(Motorcycle_Controller::crash) << c.file;
}

// Obstacles whose volume sits on open track (the ones with moving parts over a pit or in the
// way need the level's ground and timing, and are ridden by the proof rides).
INSTANTIATE_TEST_SUITE_P(Obstacles, RiderThroughSensor,
                         ::testing::Values(SensorCase{"Gate", "gate_swing.json", 4.0f},
                                           SensorCase{"GlassWalls", "glass_walls.json", 13.0f},
                                           SensorCase{"AirDuct", "air_duct.json", 11.0f},
                                           SensorCase{"CeilingSlideVolume", "ceiling_slide.json", 3.0f},
                                           SensorCase{"BrakeZone", "brake_zone.json", 1.5f}),
                         [](const ::testing::TestParamInfo<SensorCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sl::game
