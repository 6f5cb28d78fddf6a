// The level root tells the game which world is played: enabling it sets the area; a world
// outside the three is a load error that names the object and the field.
#include "game/stunt/course/stunt_course.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/scene_loader.h"
#include "game/state/game_constant.h"
#include "support/fixture_engine.h"

namespace sl::game {
namespace {

struct AreaCase {
  const char* file;  // under the fixture templates/course/
  int area;          // the area it names
  bool loads;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.file; }

class CourseArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(CourseArea, EnablingTheLevelSetsTheWorldOrTheFileIsRejected) {
  const AreaCase& c = GetParam();
  GameConstant::resetForNewProcess();
  GameConstant::area = 7;  // something no level sets
  auto engine = test::fixtureEngine();
  const std::string path = std::string("templates/course/") + c.file;
  if (!c.loads) {
    try {
      engine->instantiate(path, {}, {});
      FAIL() << "loaded " << path;
    } catch (const ContentError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("StuntCourse.area"), std::string::npos) << msg;
      EXPECT_NE(msg.find(std::to_string(c.area)), std::string::npos) << msg;
    }
    EXPECT_EQ(GameConstant::area, 7) << "a rejected level changes nothing";
    return;
  }
  Object* root = engine->instantiate(path, {}, {});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GameConstant::area, c.area);
  // Another level made active later takes over; this one again when it is re-enabled.
  GameConstant::area = 7;
  root->setActive(false);
  EXPECT_EQ(GameConstant::area, 7);
  root->setActive(true);
  EXPECT_EQ(GameConstant::area, c.area);
  GameConstant::resetForNewProcess();
}

INSTANTIATE_TEST_SUITE_P(Worlds, CourseArea,
                         ::testing::Values(AreaCase{"area_0.json", 0, true}, AreaCase{"area_1.json", 1, true},
                                           AreaCase{"area_2.json", 2, true}, AreaCase{"area_3.json", 3, false},
                                           AreaCase{"area_minus1.json", -1, false}),
                         [](const ::testing::TestParamInfo<AreaCase>& i) {
                           std::string n = i.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace sl::game
