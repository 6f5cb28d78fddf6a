// The scene's draw rate on a real GL context (its own Xvfb, llvmpipe) and the real Showcase
// scene: a moving camera alone is drawn at most the set number of times a second of real time,
// a change in the UI is drawn at once, a still picture is not drawn again, and a scene load
// puts the limit (and the scene's resolution limit) back to none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/project.h"
#include "engine/ui/widgets.h"
#include "support/gl_test_window.h"

namespace sl {
namespace {

constexpr int kW = 320, kH = 180;
constexpr double kFrame = 1.0 / 60;

class SceneDrawRate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    ASSERT_TRUE(gl_.open("scene draw rate", kW, kH)) << gl_.error();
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
  }
  void TearDown() override {
    if (gl_.hasContext()) renderer().stopGpu();
    gl_.close();
  }
  Renderer& renderer() { return engine.system<Renderer>(); }

  // Runs n frames; before each, the camera moves a little (when asked) and, on the frames
  // listed, a label changes. Returns the indices of the frames that were drawn.
  std::vector<int> run(int n, bool moveCamera, const std::vector<int>& uiChanges = {}) {
    Camera* cam = Camera::mainCamera(engine);
    EXPECT_NE(cam, nullptr);
    Text* label = engine.findComponent<Text>();
    EXPECT_NE(label, nullptr) << "the Showcase has a label";
    std::vector<int> drawn;
    for (int i = 0; i < n; ++i) {
      if (moveCamera && cam) cam->transform().setPosition(cam->transform().position() + Vec3{0.002f, 0, 0});
      for (int at : uiChanges)
        if (at == i && label) label->setText("changed " + std::to_string(i));
      engine.runFrame(kFrame);
      if (renderer().frameDrawn()) drawn.push_back(i);
    }
    return drawn;
  }

  Engine engine;

 private:
  test::GlTestWindow gl_;
};

TEST_F(SceneDrawRate, SceneOnlyChangesWaitForTheRateAndTheUiDrawsAtOnce) {
  struct Case {
    const char* what;
    float rate;
    bool move;
    std::vector<int> ui;
    std::vector<int> drawn;  // frames drawn of the 60 (one second)
  };
  std::vector<int> every(60);
  for (int i = 0; i < 60; ++i) every[static_cast<std::size_t>(i)] = i;
  const Case cases[] = {
      {"no limit: every change is drawn", 0, true, {}, every},
      {"10 a second: every sixth frame", 10, true, {}, {5, 11, 17, 23, 29, 35, 41, 47, 53, 59}},
      {"a still picture is not drawn again", 10, false, {}, {}},
      {"still scene, the UI changes: drawn at once", 10, false, {7, 8, 30}, {7, 8, 30}},
      // The UI's frame takes the camera along; the next scene-only frame waits from there.
      {"moving scene and a UI change", 10, true, {8}, {5, 8, 14, 20, 26, 32, 38, 44, 50, 56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer().setSceneDrawRate(0);
    run(1, true);  // a drawn frame to count from
    renderer().setSceneDrawRate(c.rate);
    EXPECT_EQ(run(60, c.move, c.ui), c.drawn);
  }
}

TEST_F(SceneDrawRate, AForcedFrameDrawsAndASceneLoadLiftsTheLimit) {
  run(1, true);  // drawn (no limit yet)
  renderer().setSceneDrawRate(2);
  run(1, true);
  EXPECT_FALSE(renderer().frameDrawn()) << "within half a second of the last frame";
  renderer().invalidate();
  run(1, false);
  EXPECT_TRUE(renderer().frameDrawn()) << "an exposed or resized window draws at once";

  renderer().setSceneResolutionLimit(0.5f);
  engine.loadScene("Showcase");
  engine.runFrame(kFrame);
  EXPECT_EQ(renderer().sceneDrawRate(), 0.0f) << "a new scene brings its own rate";
  EXPECT_EQ(renderer().sceneResolutionLimit(), 1.0f) << "and its own resolution";
  run(2, false);
  EXPECT_EQ(run(5, true), (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace sl
