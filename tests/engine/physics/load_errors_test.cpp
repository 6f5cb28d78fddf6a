// Physics values that can never work are load errors that name the file, the object, the
// field and the value, and a failed load leaves nothing behind; the real content loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene/project.h"
#include "engine/scene/scene_loader.h"
#include "game/game_subsystems.h"

namespace sl::test {
namespace {

EngineOptions fixtureOptions() {
  EngineOptions options;
  options.assetsDir = std::string(STUNTLINE_TEST_DIR) + "/fixtures/physics";
  return options;
}

struct BadValue {
  const char* file;
  const char* field;
  const char* found;
};

const BadValue kBadValues[] = {
    {"mass_zero", "RigidBody.mass", "found 0"},
    {"mass_negative", "RigidBody.mass", "found -5"},
    {"mass_overflow", "RigidBody.mass", "1e+39"},  // out of float range: the loader itself refuses it
    {"drag_negative", "RigidBody.drag", "found -0.5"},
    {"box_size_negative", "BoxCollider.size", "found [1, -0.2, 1]"},
    {"sphere_radius_negative", "SphereCollider.radius", "found -0.35"},
    {"capsule_height_negative", "CapsuleCollider.height", "found -1"},
    {"capsule_radius_negative", "CapsuleCollider.radius", "found -0.1"},
    {"capsule_direction_out_of_range", "CapsuleCollider.direction", "found 3"},
    {"cylinder_radius_negative", "CylinderCollider.radius", "found -0.4"},
    {"mesh_depth_negative", "MeshCollider.depth", "found -3"},
    {"mesh_triangle_index", "MeshCollider.triangles[2]", "found 3"},
    {"friction_negative", "SphereCollider.friction", "found -1"},
};

class ImpossibleValue : public ::testing::TestWithParam<BadValue> {};

TEST_P(ImpossibleValue, IsALoadErrorNamingTheField) {
  const BadValue& c = GetParam();
  Engine engine(fixtureOptions());
  const std::size_t before = engine.objectCount();
  const std::string file = std::string("broken/") + c.file + ".json";
  try {
    SceneLoader(engine).loadScene(file);
    ADD_FAILURE() << file << " loaded without error";
  } catch (const ContentError& e) {
    const std::string msg = e.what();
    for (const std::string& part :
         {file, std::string("object \"Rig/Part\""), "field \"" + std::string(c.field) + "\"", std::string(c.found)})
      EXPECT_NE(msg.find(part), std::string::npos) << msg << "\n  lacks: " << part;
  }
  EXPECT_EQ(engine.objectCount(), before) << "a failed load leaves nothing behind";
}

INSTANTIATE_TEST_SUITE_P(Fields, ImpossibleValue, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.file); });

// A kinematic body needs no mass and a flat box is a plate: both load.
TEST(PhysicsLoad, AKinematicBodyWithoutMassAndAFlatBoxLoad) {
  Engine engine(fixtureOptions());
  SceneLoader(engine).loadScene("scenes/kinematic_massless.json");
  Object* part = engine.find("Rig/Part");
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(part->getComponent<RigidBody>()->isKinematic);
}

// Every scene and template the game ships passes the same checks.
TEST(PhysicsLoad, TheGamesScenesAndBikesLoad) {
  Engine engine;
  game::installGameSubsystems(engine);
  loadProject(engine);
  for (const std::string& scene : engine.buildList()) EXPECT_NO_THROW(engine.loadSceneNow(scene)) << scene;
  for (int i = 0; i < 5; ++i) {
    const std::string bike = "templates/bike_" + std::to_string(i) + ".json";
    EXPECT_NO_THROW(engine.instantiate(bike, {0, 0, 0}, Quat{})) << bike;
  }
}

}  // namespace
}  // namespace sl::test
