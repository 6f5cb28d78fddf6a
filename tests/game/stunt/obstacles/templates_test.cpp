// Every obstacle template loads from assets/ as a single root at its origin and is drawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/mesh_renderer.h"
#include "obstacle_fixture.h"

namespace sl::game {
namespace {

using testing::ObstacleCourse;

TEST(ObstacleTemplates, EachLoadsAsOneRootAtItsOriginWithSomethingToSee) {
  ObstacleCourse course;
  const std::filesystem::path dir = std::filesystem::path(course.engine.assetsDir()) / "templates" / "obstacles";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    const std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    Object* o = course.place(file, "Instance" + std::to_string(count));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->transform().parent(), course.level);
    EXPECT_FLOAT_EQ(o->transform().position().x, 0.0f);
    EXPECT_FLOAT_EQ(o->transform().position().y, 0.0f);
    EXPECT_GE(o->getComponentsInChildren<MeshRenderer>().size(), 1u);
    ++count;
  }
  EXPECT_GE(count, 16);
  course.frames(3);  // the physics and the renderers take every part without complaint
}

}  // namespace
}  // namespace sl::game
