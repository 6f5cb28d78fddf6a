// Opaque surfaces are drawn front to back along the view, so a software renderer shades each
// covered pixel about once: on a real GL context (its own Xvfb, llvmpipe) and the real Showcase
// scene, a long or wide object far behind a small one is drawn after it, whatever its size.
#include <gtest/gtest.h>

#include <algorithm>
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

class DrawOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    ASSERT_TRUE(gl_.open("draw order", kW, kH)) << gl_.error();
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
  // Where in the last frame's opaque order a renderer came; -1 when not drawn.
  long place(const MeshRenderer* r) {
    const auto order = renderer().lastOpaqueOrder();
    auto it = std::find(order.begin(), order.end(), r);
    return it == order.end() ? -1 : static_cast<long>(it - order.begin());
  }
  MeshRenderer* box(const char* name, const Vec3& at, const Vec3& size) {
    Object* o = engine.createObject(name);
    o->transform().setPosition(at);
    o->transform().setLocalScale(size);
    auto* r = o->addComponent<MeshRenderer>();
    r->setMeshData(std::make_shared<const MeshData>(meshes::box()));
    return r;
  }

  Engine engine;

 private:
  test::GlTestWindow gl_;
};

TEST_F(DrawOrder, WhatIsNearerAlongTheViewDrawsFirstWhateverItsSize) {
  Camera* cam = Camera::mainCamera(engine);
  ASSERT_NE(cam, nullptr);
  const Vec3 eye = cam->transform().position(), ahead = cam->transform().forward();
  struct Case {
    const char* what;
    float nearDistance, farDistance;  // of each centre along the view
    Vec3 nearSize, farSize;
  };
  // In the first two the far object's distance less its bounding radius is below the near one's.
  const Case cases[] = {
      {"a small box before a mountain range 400 m long", 6, 80, {0.5f, 0.5f, 0.5f}, {400, 40, 2}},
      {"a small box before a wall 300 m wide and tall", 6, 60, {0.5f, 0.5f, 0.5f}, {300, 300, 1}},
      {"a wide slab before a small box", 15, 100, {40, 10, 2}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshRenderer* nearOne = box("Near", eye + ahead * c.nearDistance, c.nearSize);
    MeshRenderer* farOne = box("Far", eye + ahead * c.farDistance, c.farSize);
    engine.runFrame(1.0 / 60);
    ASSERT_TRUE(renderer().frameDrawn());
    ASSERT_GE(place(nearOne), 0) << "the near object is in view";
    ASSERT_GE(place(farOne), 0) << "the far object is in view";
    EXPECT_LT(place(nearOne), place(farOne));
    nearOne->object().destroy();
    farOne->object().destroy();
    engine.runFrame(1.0 / 60);
  }
}

}  // namespace
}  // namespace sl
