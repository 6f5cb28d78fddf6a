// Every obstacle template loads from assets/ as a single root at its origin and is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/mesh_renderer.h"
#include "game/stunt/obstacles/trigger_tweens.h"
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

namespace sl::game {
namespace {

// The level snippet of docs/obstacles.md, loaded as a scene over the real templates: the
// registry paths run through the instance names and reach the parts they name.
TEST(ObstacleTemplates, TheDocumentedLevelSnippetLoadsAndWiresItsRegistry) {
  std::ifstream doc(std::string(STUNTLINE_SOURCE_DIR) + "/docs/obstacles.md");
  ASSERT_TRUE(doc.good());
  std::stringstream text;
  text << doc.rdbuf();
  const std::string all = text.str();
  const auto section = all.find("## A level using them");
  ASSERT_NE(section, std::string::npos);
  const auto start = all.find("```json\n", section);
  const auto end = all.find("```", start + 8);
  ASSERT_NE(start, std::string::npos);
  const std::string snippet = all.substr(start + 8, end - start - 8);

  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "sl_obstacle_snippet";
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  const fs::path assets = fs::path(STUNTLINE_SOURCE_DIR) / "assets";
  for (const char* sub : {"templates", "textures", "project.json"}) fs::create_symlink(assets / sub, dir / sub);
  std::ofstream(dir / "scenes" / "Snippet.json") << snippet;

  EngineOptions o;
  o.assetsDir = dir.string();
  Engine engine(o);
  loadProject(engine);
  engine.loadSceneNow("Snippet");
  engine.runFrames(1);
  auto* reg = engine.find("Level_03")->getComponent<animation_controller>();
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(animation_controller::inst.get(), reg);
  EXPECT_EQ(reg->celling2.get(), engine.find("Level_03/CeilingDrop/Rig/Ceiling"));
  EXPECT_EQ(reg->pillar.get(), engine.find("Level_03/PillarTurn/Rig/Pillar"));
  EXPECT_EQ(reg->beachup.get(), engine.find("Level_03/Beach/RigUp/BeachUp"));
  EXPECT_EQ(reg->beach_move.get(), engine.find("Level_03/Beach/RigMove/BeachMove"));
  EXPECT_NE(reg->celling2.get(), nullptr);
  EXPECT_NE(engine.find("Level_03/Finish/Line"), nullptr);
  EXPECT_EQ(engine.find("Level_03/Finish/Line")->tag, "ss");
  animation_controller::inst.reset();
  fs::remove_all(dir);
}

// Every trigger volume of a template is a trigger on the layer the rider never meets and has a
// component to react; the finish keeps the default layer for the rider's own finish flow.
TEST(ObstacleTemplates, TriggerVolumesSitOnTheTriggerLayer) {
  ObstacleCourse course;
  const std::filesystem::path dir = std::filesystem::path(course.engine.assetsDir()) / "templates" / "obstacles";
  const int triggerLayer = course.engine.layerNumber(kTriggerLayerName);
  ASSERT_GE(triggerLayer, 0);
  int volumes = 0, n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Object* o = course.place(entry.path().filename().string(), "I" + std::to_string(n++));
    for (Collider* c : o->getComponentsInChildren<Collider>(true)) {
      if (!c->isTrigger) continue;
      ++volumes;
      EXPECT_GE(c->object().components().size(), 2u) << c->object().path();
      if (c->object().tag == "ss")
        EXPECT_EQ(c->object().layer(), 0) << c->object().path();
      else
        EXPECT_EQ(c->object().layer(), triggerLayer) << c->object().path();
    }
  }
  EXPECT_GE(volumes, 15);
}

// A ride into a trigger volume is no crash: the bike's body enters, the rider's triggers don't.
TEST(ObstacleTemplates, RidingIntoATriggerVolumeIsNoCrash) {
  ObstacleCourse course;
  course.place("ceiling_drop.json", "CeilingDrop", {4, 0, 0});
  course.wire("celling2", course.find("CeilingDrop/Rig/Ceiling"));
  Motorcycle_Controller& bike = course.spawnBike(-2);
  course.key(Key::Up, true);
  ASSERT_TRUE(course.until([&] { return bike.body->position().x > 6.0f; }, 6.0));
  EXPECT_FALSE(Motorcycle_Controller::crash);
  course.seconds(0.3);
  EXPECT_LT(course.find("CeilingDrop/Rig/Ceiling")->transform().localPosition().y, 3.0f) << "the bike set it off";
}

}  // namespace
}  // namespace sl::game
