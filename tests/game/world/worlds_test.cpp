// The three worlds as a level uses them, on the real files: the look each one sets, its
// background layers along a whole track, its props standing on their bases, its ground on a
// Terrain that a bike rests on, and the batching that merges the still scenery.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../riding/ride_fixture.h"
#include "engine/core/engine.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"
#include "engine/scene/project.h"
#include "game/state/game_constant.h"
#include "game/world/terrain.h"

namespace sl::game {
namespace {

Color hex(const char* h) {
  auto c = [&](int i) { return static_cast<float>(std::stoi(std::string(h + i, 2), nullptr, 16)) / 255.0f; };
  return {c(1), c(3), c(5), 1};
}

void expectColor(const Color& got, const Color& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 0.003f) << what;
  EXPECT_NEAR(got.g, want.g, 0.003f) << what;
  EXPECT_NEAR(got.b, want.b, 0.003f) << what;
}

struct WorldCase {
  const char* name;
  const char* skyTop;
  const char* skyHorizon;
  const char* fog;
  std::vector<const char*> props;  // what each world must offer along the track
};

const WorldCase kWorlds[] = {
    {"forest", "#6FA8E0", "#E3F1FF", "#CFE3EC", {"pine", "rock", "fence", "log", "side_stones"}},
    {"desert", "#F0B877", "#FFF0D2", "#F3DDB5", {"cactus", "rock_bleached", "crate", "side_stones"}},
    {"snow", "#9CC3E6", "#F3F8FF", "#E2ECF4", {"pine_snowy", "ice_block", "pole", "side_stones"}},
};

class World : public ::testing::TestWithParam<WorldCase> {
 protected:
  void SetUp() override {
    testing::resetRidingStatics();
    loadProject(engine);
    engine.loadSceneNow(std::string("WorldPreview_") + GetParam().name);
  }
  void TearDown() override { testing::resetRidingStatics(); }
  Engine engine;
};

TEST_P(World, ItsLookReachesTheRendererWhenTheLevelIsActivated) {
  const WorldCase& w = GetParam();
  engine.runFrames(1);
  Renderer& r = engine.system<Renderer>();
  auto check = [&](const std::string& when) {
    ASSERT_NE(r.skyMaterial(), nullptr) << when;
    expectColor(r.skyMaterial()->color, hex(w.skyTop), when + ": sky top");
    expectColor(r.skyMaterial()->horizonColor, hex(w.skyHorizon), when + ": horizon");
    EXPECT_TRUE(r.fog()) << when;
    expectColor(r.fogColor(), hex(w.fog), when + ": fog");
    EXPECT_GT(r.fogDensity(), 0.0f) << when;
    ASSERT_NE(r.sun(), nullptr) << when;
    EXPECT_EQ(&r.sun()->object(), engine.find("Preview/World/Sun")) << when;
    // The sun comes from above and from the camera's side, so the track's faces are lit.
    EXPECT_LT(r.sun()->direction().y, -0.3f) << when;
    EXPECT_GT(r.sun()->direction().z, 0.2f) << when;
  };
  check("loaded");
  // Another look in between (the menu, another level); activating the level brings this one back.
  Object* level = engine.find("Preview");
  level->setActive(false);
  r.setFog(false);
  r.setFogColor({0, 0, 0, 1});
  r.setSkyMaterial(nullptr);
  level->setActive(true);
  engine.runFrames(1);
  check("activated again");
}

TEST_P(World, ThreeBackgroundLayersCoverAWholeTrackAtTheirDepths) {
  struct Layer {
    const char* name;
    float z;
  };
  const Layer layers[] = {{"Near", 30}, {"Mid", 80}, {"Far", 200}};
  float lastTop = 0;
  for (const Layer& l : layers) {
    Object* holder = engine.find(std::string("Preview/World/Background/") + l.name);
    ASSERT_NE(holder, nullptr) << l.name;
    float lo = 1e9f, hi = -1e9f, top = -1e9f;
    for (MeshRenderer* r : holder->getComponentsInChildren<MeshRenderer>(true)) {
      EXPECT_NEAR(r->transform().position().z, l.z, 0.01f) << l.name;
      ASSERT_EQ(r->mesh, "profile") << l.name;
      auto md = r->meshData();
      EXPECT_LT(md->triangleCount(), 600u) << l.name << " " << r->object().name;
      lo = std::min(lo, md->boundsMin.x);
      hi = std::max(hi, md->boundsMax.x);
      top = std::max(top, md->boundsMax.y);
      ASSERT_EQ(r->sharedMaterials().size(), 1u);
      EXPECT_TRUE(r->sharedMaterial()->unlit) << l.name << ": silhouettes, not lit detail";
      EXPECT_FALSE(r->castShadows) << l.name;
    }
    // A track runs from about x = -50 to 1500; the camera sees further to the sides the
    // deeper a layer is.
    const float margin = (l.z + 14) * 0.5f;
    EXPECT_LT(lo, -50 - margin) << l.name;
    EXPECT_GT(hi, 1500 + margin) << l.name;
    EXPECT_GT(top, lastTop) << l.name << ": each layer rises over the one in front";
    lastTop = top;
  }
}

TEST_P(World, PropsStandOnTheirBasesWithTheirOwnMaterials) {
  const WorldCase& w = GetParam();
  const std::string dir = std::string("templates/props/") + w.name;
  std::set<std::string> found;
  for (auto& e : std::filesystem::directory_iterator(engine.assetPath(dir))) {
    const std::string name = e.path().stem().string();
    found.insert(name);
    Object* p = engine.instantiate(dir + "/" + name + ".json", {0, 0, 0}, Quat{});
    float lo = 1e9f, hi = -1e9f;
    auto parts = p->getComponentsInChildren<MeshRenderer>();
    ASSERT_FALSE(parts.empty()) << name;
    for (MeshRenderer* r : parts) {
      ASSERT_FALSE(r->sharedMaterials().empty()) << name;
      for (auto& m : r->sharedMaterials()) EXPECT_TRUE(m) << name << "/" << r->object().name;
      auto md = r->meshData();
      for (const MeshVertex& v : md->vertices) {
        const float y = r->transform().transformPoint({v.px, v.py, v.pz}).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
    }
    // Rooted at the base: it reaches the ground and sinks in no more than a snowdrift does.
    EXPECT_LE(lo, 0.02f) << name;
    EXPECT_GE(lo, -0.2f) << name;
    EXPECT_GT(hi, 0.1f) << name;
    // The stones go on the track's front edge, between the camera and the wheels: low enough
    // to stay under the camera's line to where the wheels touch the track.
    if (name == "side_stones") {
      EXPECT_LE(hi, 0.3f) << w.name;
    }
    p->destroy();
    engine.flushDestroyed();
  }
  for (const char* want : w.props) EXPECT_TRUE(found.count(want)) << w.name << " has no " << want;
}

TEST_P(World, ItsGroundIsATexturedTerrainABikeRestsOn) {
  engine.runFrames(1);
  Object* ground = engine.find("Preview/Ground");
  ASSERT_NE(ground, nullptr);
  auto* t = ground->getComponent<Terrain>();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->surfaceMaterial.get(), nullptr);
  ASSERT_NE(t->bodyMaterial.get(), nullptr);
  EXPECT_EQ(&t->surfaceMaterial->object(), engine.find("Preview/World/Materials/Surface"));
  EXPECT_EQ(&t->bodyMaterial->object(), engine.find("Preview/World/Materials/Body"));
  EXPECT_FALSE(t->surfaceMaterial->texture.path.empty());
  EXPECT_FALSE(t->bodyMaterial->texture.path.empty());
  EXPECT_NE(t->surfaceMaterial->texture.path, t->bodyMaterial->texture.path);
  ASSERT_NE(t->renderer(), nullptr);
  EXPECT_TRUE(t->renderer()->isActiveAndEnabled());

  engine.runFor(3.0);
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  ASSERT_NE(bike, nullptr);
  for (RigidBody* wheel : {bike->rearWheel.get(), bike->frontWheel.get()}) {
    const Vec3 p = wheel->position();
    EXPECT_GT(p.y, t->heightAt(p.x));
    EXPECT_LT(p.y, t->heightAt(p.x) + 1.0f);
  }
  EXPECT_TRUE(bike->onGround());
}

TEST_P(World, StillSceneryIsMergedIntoFewDraws) {
  Object* world = engine.find("Preview/World");
  auto* batch = world->getComponent<StaticBatch>();
  ASSERT_NE(batch, nullptr);
  EXPECT_TRUE(batch->includeParent);
  // The parts and distinct looks in the stretch the preview's props stand in.
  auto inStretch = [](MeshRenderer* r) {
    auto md = r->meshData();
    const float x = r->transform().transformPoint((md->boundsMin + md->boundsMax) * 0.5f).x;
    return x >= 0 && x < 150;
  };
  int parts = 0, partsHere = 0;
  std::set<std::string> looks;
  for (MeshRenderer* r : engine.find("Preview")->getComponentsInChildren<MeshRenderer>()) {
    if (r->object().getComponent<Terrain>()) continue;
    ++parts;
    if (!inStretch(r)) continue;
    ++partsHere;
    const Material& m = *r->sharedMaterial();
    looks.insert(m.texture.path + std::to_string(m.color.r) + std::to_string(m.color.g) + std::to_string(m.color.b));
  }
  engine.runFrames(1);
  EXPECT_EQ(batch->merged(), parts);
  // There, every prop part, stone and background piece draws through one mesh per look.
  int batchesHere = 0;
  for (auto& b : batch->batches()) batchesHere += inStretch(b.get());
  EXPECT_GT(batchesHere, 0);
  EXPECT_LE(batchesHere, static_cast<int>(looks.size()));
  EXPECT_GT(partsHere, 3 * batchesHere);
  for (MeshRenderer* r : engine.find("Preview/Props")->getComponentsInChildren<MeshRenderer>())
    EXPECT_FALSE(r->enabled()) << r->object().path();
  // The ground and the bike draw as themselves.
  EXPECT_TRUE(engine.find("Preview/Ground")->getComponent<Terrain>()->renderer()->enabled());
  EXPECT_TRUE(Motorcycle_Controller::inst->body->object().getComponentInChildren<MeshRenderer>() != nullptr);
}

// The world-neutral stone strip takes the stone of the world being played, like each world's
// own stones, one frame after it is made.
TEST(SideStones, TheNeutralStripTakesTheStoneOfTheWorldBeingPlayed) {
  const int saved = GameConstant::area;
  for (int area = 0; area < 3; ++area) {
    Engine engine;
    loadProject(engine);
    GameConstant::area = area;
    const std::string world = kWorlds[area].name;
    Object* own = engine.instantiate("templates/props/" + world + "/side_stones.json", {0, 0, 0}, Quat{});
    const Material* stone = own->transform().find("Materials/Stone")->getComponent<Material>();
    Object* strip = engine.instantiate("templates/props/side_stones.json", {0, 0, 0}, Quat{});
    auto* r = strip->getComponentInChildren<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    engine.runFrames(2);
    ASSERT_EQ(r->sharedMaterials().size(), 1u) << world;
    const Material* got = r->sharedMaterial();
    ASSERT_NE(got, nullptr) << world;
    EXPECT_EQ(got->color, stone->color) << world;
    EXPECT_EQ(got->texture.path, stone->texture.path) << world;
    EXPECT_EQ(&got->object(), strip->transform().find("Materials/" + std::string(1, static_cast<char>(world[0] - 32)) +
                                                      world.substr(1)))
        << world;
    // Low, on its base, like the per-world stones.
    EXPECT_NEAR(r->meshData()->boundsMin.y, 0.0f, 1e-4f);
    EXPECT_LE(r->meshData()->boundsMax.y, 0.3f);
  }
  GameConstant::area = saved;
}

INSTANTIATE_TEST_SUITE_P(Worlds, World, ::testing::ValuesIn(kWorlds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::game
