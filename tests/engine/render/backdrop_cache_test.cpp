// The cached backdrop on a real GL context (its own Xvfb, llvmpipe) and the real Showcase scene,
// with its shapes as the foreground: a foreground that moves under a still camera draws the
// backdrop once and reuses it; a moving camera draws it again at most at the set rate; a change
// in the backdrop draws it at once; the picture equals the one drawn without a cache (but for
// the foreground's shadow on the backdrop, which follows at the backdrop's rate); and a
// scene load turns it off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/image.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/scene/project.h"
#include "support/gl_test_window.h"

namespace sl {
namespace {

constexpr int kW = 320, kH = 180;
constexpr double kFrame = 1.0 / 60;

class BackdropCacheOn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    ASSERT_TRUE(gl_.open("backdrop cache", kW, kH)) << gl_.error();
    loadProject(engine);
    engine.loadSceneNow("Showcase");
    renderer().setDrawableSize(kW, kH);
    ASSERT_TRUE(renderer().startGpu());
    // Until the scene's own opening effects are over: half a second with nothing drawn.
    int still = 0;
    for (int i = 0; i < 1200 && still < 30; ++i) {
      engine.runFrame(kFrame);
      still = renderer().frameDrawn() ? 0 : still + 1;
    }
    ASSERT_EQ(still, 30) << "the Showcase comes to rest";
    shapes = engine.find("Shapes");
    crate = engine.find("Crates/Crate1");
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(crate, nullptr);
    // Every frame drawn, so the counts below are the cache's alone.
    renderer().setAlwaysDraw(true);
  }
  void TearDown() override {
    if (gl_.hasContext()) renderer().stopGpu();
    gl_.close();
  }
  Renderer& renderer() { return engine.system<Renderer>(); }

  // Runs n frames, moving what is asked before each; returns the backdrops drawn meanwhile.
  std::uint64_t run(int n, bool moveCamera, bool moveShapes, int moveCrateAt = -1) {
    Camera* cam = Camera::mainCamera(engine);
    EXPECT_NE(cam, nullptr);
    const std::uint64_t before = renderer().backdropDraws();
    for (int i = 0; i < n; ++i) {
      if (moveCamera && cam) cam->transform().setPosition(cam->transform().position() + Vec3{0.002f, 0, 0});
      if (moveShapes) shapes->transform().setLocalPosition(shapes->transform().localPosition() + Vec3{0, 0, 0.01f});
      if (i == moveCrateAt) crate->transform().setLocalPosition(crate->transform().localPosition() + Vec3{0.1f, 0, 0});
      engine.runFrame(kFrame);
      EXPECT_TRUE(renderer().frameDrawn());
    }
    return renderer().backdropDraws() - before;
  }

  Engine engine;
  Object* shapes = nullptr;
  Object* crate = nullptr;

 private:
  test::GlTestWindow gl_;
};

TEST_F(BackdropCacheOn, TheBackdropIsDrawnOnceAndAgainOnlyWhenItOrTheCameraChanges) {
  struct Case {
    const char* what;
    float rate;
    bool camera, shapes;
    int crateAt;
    std::uint64_t draws;  // backdrops drawn in one second (60 frames)
  };
  const Case cases[] = {
      {"still camera, moving foreground: reused", 4, false, true, -1, 0},
      {"moving camera at 10 a second", 10, true, true, -1, 10},
      {"moving camera, no limit: every frame", 0, true, false, -1, 60},
      {"a backdrop object moves: at once, and only then", 4, false, true, 20, 1},
      {"both: the move does not wait for the rate", 2, true, false, 20, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer().setBackdrop(shapes, c.rate);
    run(1, true, true, 0);  // a fresh backdrop to count from
    EXPECT_EQ(run(60, c.camera, c.shapes, c.crateAt), c.draws);
  }
  renderer().setBackdrop(nullptr, 0);
  EXPECT_EQ(run(10, true, true), 0u) << "off: the whole scene every frame, no cache";
}

TEST_F(BackdropCacheOn, ThePictureIsTheOneDrawnWithoutACacheAndASceneLoadTurnsItOff) {
  // The foreground somewhere else than where the cache saw it: the picture must show it there,
  // over the backdrop, hidden where the backdrop is in front, exactly as a plain frame does.
  // Without the sun's shadows: the foreground's shadow on the backdrop is drawn with the
  // backdrop, so it follows the foreground only at the backdrop's rate.
  ASSERT_NE(renderer().sun(), nullptr);
  renderer().sun()->shadows = false;
  renderer().setBackdrop(shapes, 4);
  run(2, false, false);
  shapes->transform().setLocalPosition(shapes->transform().localPosition() + Vec3{0.3f, 0, 0.2f});
  EXPECT_EQ(run(1, false, false), 0u) << "the foreground alone moved";
  Image cached, plain;
  ASSERT_TRUE(renderer().capture(cached));
  renderer().setBackdrop(nullptr, 0);
  run(1, false, false);
  ASSERT_TRUE(renderer().capture(plain));
  ASSERT_EQ(cached.rgba.size(), plain.rgba.size());
  int differ = 0, lit = 0;
  for (std::size_t i = 0; i < plain.rgba.size(); i += 4) {
    int d = 0;
    for (std::size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(cached.rgba[i + k] - plain.rgba[i + k]));
    differ += d > 2 ? 1 : 0;
    lit += plain.rgba[i] + plain.rgba[i + 1] + plain.rgba[i + 2] > 60 ? 1 : 0;
  }
  EXPECT_GT(lit, kW * kH / 2) << "a real picture, not an empty one";
  // Where a shape touches the ground both are at the same depth, and the later drawn wins: a
  // handful of pixels on those lines may go the other way. A foreground left where the cache
  // saw it, or missing, or a stale shadow, changes hundreds.
  EXPECT_LT(differ, 20) << "pixels that differ from the frame drawn without the cache";

  renderer().setBackdrop(shapes, 4);
  engine.loadScene("Showcase");
  engine.runFrame(kFrame);
  EXPECT_EQ(renderer().backdropForeground(), nullptr) << "a new scene brings its own";
  EXPECT_EQ(renderer().backdropRate(), 0.0f);
}

}  // namespace
}  // namespace sl
