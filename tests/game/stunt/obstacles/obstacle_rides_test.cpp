// The real bike ridden from a standing start through each obstacle that it must get past: the
// trigger starts the motion in time, the moved part carries or clears the bike, and the rider
// reaches the far side without a crash. Where the moving part is what makes the way, the same
// ride with the trigger switched off must fail, so the ride proves the motion.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "obstacle_fixture.h"

namespace sl::game {
namespace {

using testing::ObstacleCourse;

struct RideCase {
  const char* name;
  const char* file;
  const char* registryField;  // nullptr: wired in the template
  const char* part;
  std::vector<std::pair<float, float>> gaps;  // holes in the ground the part bridges
  float farX;                                 // the body passes this x
  bool needsTheMotion;                        // with the trigger off the ride fails
  float spawnX = -10;                         // the bike starts here, in front of the trigger
};

const std::vector<RideCase> kRides = {
    {"PillarBridge", "pillar_turn.json", "pillar", "Rig/Pillar", {{12.6f, 20.6f}}, 26, true},
    {"LadderBridge", "ladder_slide.json", "lader", "Rig/Lader", {{10.4f, 17.6f}}, 24, true},
    {"LadderBridge2", "ladder_slide_2.json", "lader2", "Rig/Lader2", {{10.4f, 21.6f}}, 28, true},
    {"BoatBridge", "boat_turn.json", "boat1", "Rig/Boat", {{12.6f, 20.6f}}, 26, true},
    // The net's trigger stands 20 m before the template's origin, so that the net is down before
    // a bike at full gas gets there.
    {"NetBridge", "net_drop.json", nullptr, "Rig/Net", {{20.4f, 27.6f}}, 34, true, -30},
    {"CeilingDrop", "ceiling_drop.json", "celling2", "Rig/Ceiling", {}, 24, false},
    {"CeilingSlide", "ceiling_slide.json", "celling1", "Rig/Ceiling", {}, 20, false},
    {"TowerRise", "tower_rise.json", "tower", "Rig/Tower", {}, 26, false},
    {"TowerTurnKicker", "tower_turn.json", "tower_stunts", "Rig/Tower", {}, 26, true},
};

class ObstacleRide : public ::testing::TestWithParam<RideCase> {};

TEST_P(ObstacleRide, TheBikeGetsPastFromAStandingStart) {
  const RideCase& c = GetParam();
  for (bool triggerOn : {true, false}) {
    if (!triggerOn && !c.needsTheMotion) break;
    SCOPED_TRACE(triggerOn ? "trigger on" : "trigger off");
    ObstacleCourse course(c.gaps);
    course.place(c.file, "Obstacle");
    Object* part = course.find(std::string("Obstacle/") + c.part);
    ASSERT_NE(part, nullptr);
    if (c.registryField) course.wire(c.registryField, part);
    if (!triggerOn) course.find("Obstacle/Trigger")->setActive(false);
    Motorcycle_Controller& bike = course.spawnBike(c.spawnX);
    course.key(Key::Up, true);
    bool fell = false;
    const bool passed = course.until(
        [&] {
          fell |= bike.body->position().y < -1.0f;
          return bike.body->position().x > c.farX && !Motorcycle_Controller::crash;
        },
        10.0);
    if (triggerOn) {
      EXPECT_TRUE(passed) << "stopped at x " << bike.body->position().x;
      EXPECT_FALSE(Motorcycle_Controller::crash);
      EXPECT_FALSE(fell);
    } else {
      EXPECT_TRUE(!passed || fell || Motorcycle_Controller::crash) << "the ride does not need the motion";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, ObstacleRide, ::testing::ValuesIn(kRides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::game
