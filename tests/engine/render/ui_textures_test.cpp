// UI pictures on a real GL context (its own Xvfb, llvmpipe): rendered text gives its CPU copy
// up once uploaded, textures of pictures not drawn for a while go, and either way the same
// pixels come back when the picture is drawn again, also on a GPU started anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/gpu.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/text_cache.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_fixture.h"
#include "support/gl_test_window.h"

namespace sl {
namespace {

constexpr int kW = 320, kH = 180;

class UiTexturesOnTheGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    ASSERT_TRUE(gl_.open("ui textures", kW, kH)) << gl_.error();
    ASSERT_FALSE(defaultFontPath(engine.assetsDir(), false).empty()) << "install fonts-dejavu-core";
    renderer().setDrawableSize(kW, kH);
    ASSERT_TRUE(renderer().startGpu());
    test::setScreen(engine, kW, kH);
    Object* canvas = engine.createObject("Canvas");
    auto* c = canvas->addComponent<Canvas>();
    c->referenceWidth = kW;
    c->referenceHeight = kH;
    canvas_ = canvas;
  }
  void TearDown() override {
    if (gl_.hasContext()) renderer().stopGpu();
    gl_.close();
  }
  Renderer& renderer() { return engine.system<Renderer>(); }
  const UiTextureResidency* gpu() { return engine.service<UiTextureResidency>(); }
  Image frame() {
    engine.runFrame(1.0 / 60);
    Image img;
    EXPECT_TRUE(renderer().capture(img));
    return img;
  }
  Object* widget(const std::string& name, Vec3 pos, Vec3 size) {
    Object* o = engine.createObject(name, canvas_);
    test::place(*o, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, size, pos);
    return o;
  }
  Text* label(const std::string& words) {
    auto* t = widget("Label", {10, 60, 0}, {300, 60, 0})->addComponent<Text>();
    t->text = words;
    t->fontSize = 40;
    t->color = {1, 0.9f, 0.2f, 1};
    return t;
  }
  static std::shared_ptr<Image> runImage(const Text& t) {
    return t.cache_ && !t.cache_->block.runs.empty() ? t.cache_->block.runs[0].image : nullptr;
  }
  static long inked(const Image& img) {
    long n = 0;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) n += img.rgba[i] > 150 && img.rgba[i + 2] < 120;
    return n;
  }

  Engine engine;
  test::GlTestWindow gl_;
  Object* canvas_ = nullptr;
};

TEST_F(UiTexturesOnTheGpu, TextLetsGoOfItsPixelsOnceUploadedAndANewGpuDrawsItTheSame) {
  Text* t = label("Stunt 42");
  const Image first = frame();
  ASSERT_GT(inked(first), 300) << "the label is on screen";
  frame();  // the frame after the upload lets the copy go
  auto img = runImage(*t);
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->rgba.empty()) << "the renderer holds the pixels; the UI need not";
  ASSERT_TRUE(gpu());
  EXPECT_TRUE(gpu()->resident(*img));
  EXPECT_TRUE(frame().rgba == first.rgba) << "drawn from the texture alone";

  // A new GPU has none of the old textures: the label is laid out anew, with the same pixels.
  renderer().stopGpu();
  EXPECT_EQ(gpu(), nullptr);
  ASSERT_TRUE(renderer().startGpu());
  renderer().invalidate();
  EXPECT_TRUE(frame().rgba == first.rgba);
  auto again = runImage(*t);
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, img->id) << "rendered again, not drawn from a stale texture";
}

TEST_F(UiTexturesOnTheGpu, PicturesNotDrawnForAWhileGiveTheirTexturesBackAndComeBackTheSame) {
  // Something off screen moves each frame, so every frame is drawn while the widget is hidden.
  auto* mover = widget("Mover", {-500, 0, 0}, {20, 20, 0})->addComponent<UiImage>();
  struct Case {
    const char* name;
    bool text;
  };
  for (const Case& c : {Case{"text", true}, Case{"picture from a file", false}}) {
    SCOPED_TRACE(c.name);
    Object* shown = nullptr;
    std::function<std::shared_ptr<const Image>()> image;
    if (c.text) {
      Text* t = label("Back flip +100");
      shown = &t->object();
      image = [t] { return runImage(*t); };
    } else {
      shown = widget("Portrait", {100, 40, 0}, {96, 96, 0});
      auto* ui = shown->addComponent<UiImage>();
      ui->picture = AssetRef{"textures/race/portrait_0.png"};
      image = [ui] { return ui->pictureImage(); };
    }
    const Image before = frame();
    frame();
    auto held = image();
    ASSERT_TRUE(held);
    ASSERT_TRUE(gpu()->resident(*held));
    shown->setActive(false);
    Image hidden;
    for (std::uint64_t i = 0; i <= Renderer::Gpu::kIdleTextureFrames + 1; ++i) {
      Transform& t = mover->object().transform();
      t.setLocalPosition({-500.0f - static_cast<float>(i % 7), t.localPosition().y, t.localPosition().z});
      hidden = frame();
    }
    EXPECT_FALSE(gpu()->resident(*held)) << "a hidden widget's texture went";
    EXPECT_FALSE(hidden.rgba == before.rgba) << "the widget is what the first frame shows";
    shown->setActive(true);
    {
      Transform& t = mover->object().transform();
      t.setLocalPosition({-500.0f, t.localPosition().y, t.localPosition().z});
    }
    EXPECT_TRUE(frame().rgba == before.rgba) << "shown again as it was";
    shown->destroy();
    engine.flushDestroyed();
  }
}

}  // namespace
}  // namespace sl
