// An object inactive in the hierarchy holds no GPU buffers: on a real GL context (its own
// Xvfb, llvmpipe) and the real Showcase scene, a hidden subtree's meshes leave the GPU by the
// next frame and come back on the frame it shows again, drawing the same picture; a thousand
// hide-and-show rounds leave the GPU as they found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/scene/project.h"
#include "support/gl_test_window.h"

namespace sl {
namespace {

constexpr int kW = 320, kH = 180;
constexpr int kParts = 6;

class HiddenMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    ASSERT_TRUE(gl_.open("hidden meshes", kW, kH)) << gl_.error();
    loadProject(engine);
    engine.loadSceneNow("Showcase");
    renderer().setDrawableSize(kW, kH);
    ASSERT_TRUE(renderer().startGpu());
  }
  void TearDown() override {
    if (gl_.hasContext()) renderer().stopGpu();
    gl_.close();
  }
  Renderer& renderer() { return engine.system<Renderer>(); }
  Image frame() {
    engine.runFrame(1.0 / 60);
    Image img;
    EXPECT_TRUE(renderer().capture(img));
    return img;
  }
  // A group of parts in front of the camera, each with a mesh of its own.
  Object* group() {
    Camera* cam = Camera::mainCamera(engine);
    EXPECT_NE(cam, nullptr);
    Object* g = engine.createObject("Group");
    g->transform().setPosition(cam->transform().position() + cam->transform().forward() * 6.0f);
    for (int i = 0; i < kParts; ++i) {
      Object* part = engine.createObject("Part" + std::to_string(i), g);
      part->transform().setLocalPosition({static_cast<float>(i - kParts / 2), 0, 0});
      part->transform().setLocalScale({0.8f, 0.8f, 0.8f});
      part->addComponent<MeshRenderer>()->setMeshData(std::make_shared<const MeshData>(meshes::box()));
    }
    return g;
  }

  Engine engine;

 private:
  test::GlTestWindow gl_;
};

TEST_F(HiddenMeshes, AHiddenSubtreeHoldsNoBuffersAndDrawsTheSameWhenShownAgain) {
  frame();
  const std::size_t scene = renderer().gpuMeshCount();
  ASSERT_GT(scene, 0u) << "the Showcase draws meshes";
  Object* g = group();
  const Image shown = frame();
  ASSERT_EQ(renderer().gpuMeshCount(), scene + kParts);

  struct Step {
    const char* what;
    void (*act)(Object*);
    std::size_t parts;  // of the group's meshes on the GPU after the next frame
  };
  const Step steps[] = {
      {"group hidden", [](Object* o) { o->setActive(false); }, 0},
      {"group shown", [](Object* o) { o->setActive(true); }, kParts},
      {"one part hidden", [](Object* o) { o->transform().child(0)->setActive(false); }, kParts - 1},
      {"its renderer disabled instead",
       [](Object* o) {
         o->transform().child(0)->setActive(true);
         o->transform().child(0)->getComponent<MeshRenderer>()->setEnabled(false);
       },
       kParts - 1},
      {"all back", [](Object* o) { o->transform().child(0)->getComponent<MeshRenderer>()->setEnabled(true); }, kParts},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(g);
    frame();
    EXPECT_EQ(renderer().gpuMeshCount(), scene + s.parts);
  }
  // The part in the middle of the view, as first drawn, hidden, and uploaded again.
  const test::Rgb drawn = test::at(shown, kW / 2, kH / 2);
  g->setActive(false);
  const test::Rgb behind = test::at(frame(), kW / 2, kH / 2);
  EXPECT_FALSE(test::closeTo(drawn, behind, 8)) << "the part covers the middle of the view";
  g->setActive(true);
  EXPECT_TRUE(test::closeTo(test::at(frame(), kW / 2, kH / 2), drawn, 2)) << "drawn again as before";

  for (int round = 0; round < 1000; ++round) {
    g->setActive(false);
    if (round % 10 == 0) frame();
    g->setActive(true);
    if (round % 10 == 5) frame();
  }
  frame();
  EXPECT_EQ(renderer().gpuMeshCount(), scene + kParts) << "a thousand rounds leave nothing behind";
  g->setActive(false);
  frame();
  EXPECT_EQ(renderer().gpuMeshCount(), scene);
}

}  // namespace
}  // namespace sl
