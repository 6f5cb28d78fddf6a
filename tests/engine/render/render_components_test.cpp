// Rendering components without a GPU: the Showcase loads, the scene's look reaches the
// renderer, materials are shared or owned as gameplay expects, and the quality API holds.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/scene/project.h"

using namespace sl;

namespace {
struct ShowcaseFixture : ::testing::Test {
  Engine engine;
  void SetUp() override {
    loadProject(engine);
    engine.loadSceneNow("Showcase");
    engine.runFrames(2);
  }
  Material* mat(const char* name) { return engine.find(std::string("Materials/") + name)->getComponent<Material>(); }
};
}  // namespace

TEST_F(ShowcaseFixture, TheSceneLookReachesTheRenderer) {
  auto& r = engine.system<Renderer>();
  EXPECT_FALSE(r.hasGpu());
  EXPECT_EQ(r.skyMaterial(), mat("Sky"));
  EXPECT_EQ(r.sun(), engine.find("Sun")->getComponent<Light>());
  EXPECT_TRUE(r.fog());
  EXPECT_EQ(r.fogColor(), (Color{0.8f, 0.86f, 0.93f, 1}));
  // The sun shines along its forward axis: pitched down 50 degrees.
  EXPECT_NEAR(r.sun()->direction().y, -std::sin(50 * kDeg2Rad), 1e-4);

  Camera* cam = Camera::mainCamera(engine);
  ASSERT_TRUE(cam);
  EXPECT_EQ(&cam->object(), engine.find("Main Camera"));
  cam->setFarClip(500);
  EXPECT_EQ(cam->farClip, 500);

  auto* ramp = engine.find("Ramp")->getComponent<MeshRenderer>();
  ASSERT_EQ(ramp->sharedMaterials().size(), 2u);
  EXPECT_EQ(ramp->sharedMaterials()[0].get(), mat("Hazard"));
  EXPECT_EQ(ramp->meshData()->submeshes.size(), 2u);
  EXPECT_EQ(mat("Grass")->textureScale, (Vec3{60, 60, 0}));
  // Every renderer of the scene is known to the renderer while active.
  std::size_t before = r.meshRenderers().size();
  engine.find("Crates")->setActive(false);
  EXPECT_EQ(r.meshRenderers().size(), before - 4);
}

TEST_F(ShowcaseFixture, GameplayChangesTheLookAtRunTime) {
  auto& r = engine.system<Renderer>();
  Light* other = engine.createObject("Snow light")->addComponent<Light>();
  r.setSun(other);
  r.setSkyMaterial(mat("Blue"));
  r.setFogColor({0.9f, 0.9f, 1, 1});
  engine.runFrames(1);
  EXPECT_EQ(r.sun(), other);
  EXPECT_EQ(r.skyMaterial(), mat("Blue"));
  // A disabled sun gives way to the next enabled light rather than leaving the scene dark.
  other->setEnabled(false);
  EXPECT_EQ(r.sun(), engine.find("Sun")->getComponent<Light>());
  // A new scene starts from its own look: the Lifecycle scene has none, so defaults.
  engine.loadSceneNow("Lifecycle");
  EXPECT_EQ(r.skyMaterial(), nullptr);
  EXPECT_FALSE(r.fog());
  EXPECT_TRUE(r.meshRenderers().empty());
  EXPECT_EQ(Camera::mainCamera(engine), nullptr);
}

TEST_F(ShowcaseFixture, OwnMaterialLeavesSharersAloneAndTextureOffsetsScroll) {
  auto* c1 = engine.find("Crates/Crate1")->getComponent<MeshRenderer>();
  auto* c2 = engine.find("Crates/Crate2")->getComponent<MeshRenderer>();
  Material* shared = mat("Crate");
  ASSERT_EQ(c1->sharedMaterial(), shared);
  Material* own = c1->material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(c1->material(), own);  // made once
  EXPECT_EQ(own->texture.path, shared->texture.path);
  own->setTextureOffset(0, 0.25f);
  own->setColor({1, 0, 0, 1});
  EXPECT_EQ(shared->textureOffsetY(), 0);
  EXPECT_EQ(shared->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(c2->sharedMaterial(), shared);
  // Swapping materials (a see-through look on trigger entry, back on exit).
  c2->setMaterial(mat("Glass"));
  EXPECT_EQ(c2->sharedMaterial(), mat("Glass"));
  c2->setMaterials({shared->refAs<Material>()});
  EXPECT_EQ(c2->sharedMaterial(), shared);
  // Setting a new shared material drops the old own copy; asking again copies the new one.
  c1->setMaterial(mat("Red"));
  Material* own2 = c1->material();
  EXPECT_NE(own2, own);
  EXPECT_EQ(own2->color, mat("Red")->color);
}

TEST(RendererQuality, LevelsClampAndTheGameLevelsDiffer) {
  Engine engine;
  auto& r = engine.system<Renderer>();
  const int cases[][2] = {{-3, 0}, {0, 0}, {2, 2}, {4, 4}, {5, 5}, {9, 5}};
  for (auto& c : cases) {
    r.setQualityLevel(c[0]);
    EXPECT_EQ(r.qualityLevel(), c[1]) << c[0];
  }
  // Levels 1 to 4 are the ones the game picks; each step up must buy something.
  for (int l = 1; l < 4; ++l) {
    const auto &a = Renderer::preset(l), &b = Renderer::preset(l + 1);
    bool better =
        b.shadowMapSize > a.shadowMapSize || b.resolutionScale > a.resolutionScale || b.maxParticles > a.maxParticles;
    EXPECT_TRUE(better) << l;
  }
  // The value reads back as set (the game stores 1 for "high"); the sample count is rounded.
  const int aa[][3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 2},  {3, 3, 2}, {4, 4, 4},
                       {6, 6, 4}, {8, 8, 8}, {16, 8, 8}, {-1, 0, 0}};
  for (auto& c : aa) {
    r.setAntiAliasing(c[0]);
    EXPECT_EQ(r.antiAliasing(), c[1]) << c[0];
    EXPECT_EQ(r.multisampleCount(), c[2]) << c[0];
  }
  r.setVSyncCount(0);
  EXPECT_EQ(r.vSyncCount(), 0);
  r.setVSyncCount(2);
  EXPECT_EQ(r.vSyncCount(), 2);
  Image img;
  EXPECT_FALSE(r.capture(img));  // no GPU, no picture, no crash
}
