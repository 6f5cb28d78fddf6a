// The real binary in a real window under its own Xvfb: what the Showcase puts on screen, and
// input that reaches its widgets both from a script and as X events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

using sl::test::Child;
using sl::test::game;
using sl::test::Rgb;
using sl::test::run;
using sl::test::Xvfb;

namespace {

class Showcase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    x_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start: " << x_->log();
    // The children inherit the environment; set DISPLAY here so no outer one wins.
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    dir_ = sl::test::tempDir("showcase");
  }
  void TearDown() override {
    x_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::vector<std::string> showcase(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--scene", "Showcase", "--data-dir", dir_};
    a.insert(a.end(), extra.begin(), extra.end());
    return game(a);
  }
  std::string settingsDump() { return run(game({"--settings", "--data-dir", dir_})).out; }

  std::unique_ptr<Xvfb> x_;
  std::string dir_;
};

using sl::test::at;
bool near(Rgb a, Rgb b, int tol = 16) { return sl::test::closeTo(a, b, tol); }
std::string str(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
bool isYellowText(Rgb c) { return c.r > 200 && c.g > 160 && c.b < 120; }

}  // namespace

TEST_F(Showcase, ScreenshotShowsTheLitSceneAndEveryWidgetWhereTheScenePutsIt) {
  const std::string png = dir_ + "/shot.png";
  auto r = run(showcase({"--frames", "40", "--screenshot", png}), 60);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto img = sl::loadImage(png);
  ASSERT_TRUE(img) << r.err;
  ASSERT_EQ(img->width, 1280);
  ASSERT_EQ(img->height, 720);

  // The 3D scene: a sky that is bluer at the top, green ground, the blue ball, and shading
  // (the lit and the shadowed side of the ground differ).
  Rgb skyTop = at(*img, 700, 5), skyLow = at(*img, 1200, 150);
  EXPECT_GT(skyTop.b, skyTop.r + 40) << str(skyTop);
  EXPECT_GT(skyLow.r + skyLow.g, skyTop.r + skyTop.g) << "no gradient: " << str(skyTop) << str(skyLow);
  Rgb ground = at(*img, 700, 600);
  EXPECT_GT(ground.g, ground.r + 30) << str(ground);
  EXPECT_GT(ground.g, ground.b + 30) << str(ground);
  Rgb ball = at(*img, 660, 360);
  EXPECT_GT(ball.b, ball.r + 80) << str(ball);
  Rgb shadow = at(*img, 640, 415), sunlit = at(*img, 560, 440);
  EXPECT_LT(shadow.g + 20, sunlit.g) << "ball shadow " << str(shadow) << " vs ground " << str(sunlit);

  // Widgets, in picture coordinates from the scene's layout at the 1280x720 reference size.
  struct Spot {
    const char* what;
    int x, y;
    Rgb expected;
    bool equal;  // false: must differ (an empty part of a fill)
  };
  const Spot spots[] = {
      {"button face", 320, 110, {242, 140, 38}, true},
      {"button marker (first child)", 66, 132, {255, 255, 255}, true},
      {"slider fill left of the handle", 70, 205, {77, 179, 255}, true},
      {"slider handle at value 0.5", 190, 205, {255, 255, 255}, true},
      {"horizontal fill at 0.6: filled part", 100, 264, {51, 204, 77}, true},
      {"horizontal fill at 0.6: empty part", 300, 264, {51, 204, 77}, false},
      {"radial fill at 0.75: filled quarter", 110, 330, {153, 77, 230}, true},
      {"radial fill at 0.75: empty quarter", 60, 330, {153, 77, 230}, false},
      {"caption panel", 850, 630, {20, 20, 26}, true},
  };
  for (const Spot& s : spots) {
    Rgb c = at(*img, s.x, s.y);
    EXPECT_EQ(near(c, s.expected), s.equal) << s.what << ": " << str(c);
  }
  Rgb crate = at(*img, 160, 350);  // the picture widget shows the crate texture
  EXPECT_TRUE(crate.r > crate.g && crate.g > crate.b && crate.r > 90) << str(crate);

  // The caption "HELLO RIDER": yellow glyphs, centred in its panel, in separate letter
  // strokes along the middle row, nothing yellow outside the panel's text band.
  int yellow = 0, minX = 10000, maxX = -1;
  for (int y = 620; y < 700; ++y)
    for (int x = 840; x < 1260; ++x)
      if (isYellowText(at(*img, x, y))) {
        ++yellow;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  const int area = 420 * 80;
  EXPECT_GT(yellow, area / 20) << "too little text";
  EXPECT_LT(yellow, area / 2) << "a block, not letters";
  EXPECT_NEAR((minX + maxX) / 2.0, 1050, 12) << "centred text";
  EXPECT_GT(maxX - minX, 250) << "eleven characters at 44 units";
  int strokes = 0;
  bool inside = false;
  for (int x = 840; x < 1260; ++x) {
    bool y = isYellowText(at(*img, x, 662));
    if (y && !inside) ++strokes;
    inside = y;
  }
  EXPECT_GE(strokes, 10) << "H E L L O R I D E R cut through the middle";
  // The white title in the side panel.
  int white = 0;
  for (int y = 40; y < 80; ++y)
    for (int x = 40; x < 340; ++x)
      if (near(at(*img, x, y), {255, 255, 255}, 30)) ++white;
  EXPECT_GT(white, 300);
}

TEST_F(Showcase, ScriptedClickAndDragReachTheBoundOperations) {
  // Window pixels, origin top-left: click the button, then drag the slider handle right.
  std::ofstream(dir_ + "/input.txt") << "20 mousemove 320 132\n"
                                        "21 mousedown 0 320 132\n"
                                        "23 mouseup 0 320 132\n"
                                        "30 mousemove 190 205\n"
                                        "31 mousedown 0 190 205\n"
                                        "33 mousemove 250 205\n"
                                        "35 mousemove 310 205\n"
                                        "37 mouseup 0 310 205\n";
  auto r = run(showcase({"--frames", "45", "--input", dir_ + "/input.txt"}), 60);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("showcase: button clicked (1)"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("showcase: button clicked (2)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("showcase: slider value 0.9"), std::string::npos) << r.err;  // 310 of 40..340
  std::string s = settingsDump();
  EXPECT_NE(s.find("showcaseClicks\tint\t1"), std::string::npos) << s;
  EXPECT_NE(s.find("showcaseSlider\tfloat\t0.9"), std::string::npos) << s;
}

TEST_F(Showcase, RealXEventsClickTypeAndDrag) {
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  Child app(showcase({"--frames", "100000"}));
  ASSERT_TRUE(app.waitForErr("first frame presented", 20)) << app.errSoFar();
  auto xdo = [](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return run(args, 20);
  };
  // No window manager: the window sits at the origin of the screen.
  auto moved = xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  xdo({"mousemove", "320", "132"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xdo({"click", "1"});
  EXPECT_TRUE(app.waitForErr("showcase: button clicked (1)", 10)) << app.errSoFar();
  // Keys: a quick tap (down and up in the same frame) still reads as one press.
  xdo({"key", "Return"});
  EXPECT_TRUE(app.waitForErr("showcase: key Return down", 10)) << app.errSoFar();
  xdo({"key", "a"});
  EXPECT_TRUE(app.waitForErr("showcase: key A down", 10)) << app.errSoFar();
  xdo({"mousemove", "190", "205"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xdo({"mousedown", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xdo({"mousemove", "100", "205"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xdo({"mouseup", "1"});
  ASSERT_TRUE(app.waitForErr("showcase: slider value", 10)) << app.errSoFar();
  // Dragged to x = 100 of a track from 40 to 340: about a fifth.
  std::string err = app.errSoFar();
  float v = std::stof(err.substr(err.rfind("slider value ") + 13));
  EXPECT_GT(v, 0.1f);
  EXPECT_LT(v, 0.3f);
  app.kill(SIGTERM);
  app.wait(10);
}

TEST_F(Showcase, AnotherWindowSizeScalesTheCanvasAndTheScreenshotFollows) {
  const std::string png = dir_ + "/small.png";
  auto r = run(showcase({"--frames", "20", "--size", "960x540", "--screenshot", png}), 60);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto img = sl::loadImage(png);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 960);
  ASSERT_EQ(img->height, 540);
  // At three quarters of the reference size the caption sits at x 630..945, y 465..525.
  int yellow = 0;
  for (int y = 465; y < 525; ++y)
    for (int x = 630; x < 945; ++x)
      if (isYellowText(at(*img, x, y))) ++yellow;
  EXPECT_GT(yellow, 315 * 60 / 20);
  EXPECT_TRUE(near(at(*img, 240, 82), {242, 140, 38})) << str(at(*img, 240, 82));  // the button
}

// Every quality path draws a whole picture: scaled-down scenes are scaled up, multisampled
// ones resolved, shadows at each map size; the UI stays at the window's own resolution.
TEST_F(Showcase, EveryQualityLevelAndMultisamplingDrawTheScene) {
  const std::string assets = dir_ + "/assets";
  std::filesystem::create_directories(assets + "/scenes");
  std::ofstream(assets + "/project.json") << R"({"scenes": ["Look"], "layers": {}})";
  struct Case {
    int quality, samples;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 2}, {5, 4}, {1, 8}};
  for (const Case& c : cases) {
    std::ofstream(assets + "/scenes/Look.json") << R"({"objects": [
      {"name": "M", "children": [
        {"name": "Sky", "components": [{"type": "Material", "color": [0.1, 0.3, 0.9], "horizonColor": [0.1, 0.3, 0.9]}]},
        {"name": "Green", "components": [{"type": "Material", "color": [0.1, 0.8, 0.1]}]},
        {"name": "Red", "components": [{"type": "Material", "color": [0.9, 0.1, 0.1], "unlit": true}]}]},
      {"name": "Look", "components": [{"type": "RenderSettings", "skyMaterial": "M/Sky", "ambient": [0.5, 0.5, 0.5],
        "qualityLevel": )" << c.quality << R"(, "antiAliasing": )"
                                                << c.samples << R"(}]},
      {"name": "Sun", "rotation": [60, 0, 0], "components": [{"type": "Light"}]},
      {"name": "Cam", "position": [0, 2, -10], "components": [{"type": "Camera", "fieldOfView": 60}]},
      {"name": "Ground", "scale": [200, 1, 200], "components": [{"type": "MeshRenderer", "mesh": "plane", "materials": ["M/Green"]}]},
      {"name": "Box", "position": [0, 2, 0], "scale": [2, 2, 2], "components": [{"type": "MeshRenderer", "materials": ["M/Red"]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Square", "components": [{"type": "RectTransform", "anchorMin": [0, 1, 0], "anchorMax": [0, 1, 0],
          "pivot": [0, 1, 0], "size": [101, 101, 0]}, {"type": "Panel", "color": [1, 1, 1, 1]}]}]}]})";
    const std::string png = dir_ + "/q" + std::to_string(c.quality) + "_" + std::to_string(c.samples) + ".png";
    auto r = run(
        game({"--assets", assets, "--scene", "Look", "--data-dir", dir_, "--frames", "5", "--screenshot", png}), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto img = sl::loadImage(png);
    ASSERT_TRUE(img) << r.err;
    const std::string what = "quality " + std::to_string(c.quality) + ", samples " + std::to_string(c.samples);
    EXPECT_TRUE(near(at(*img, 640, 300), {230, 26, 26}, 20)) << what << ": box " << str(at(*img, 640, 300));
    Rgb sky = at(*img, 900, 40), ground = at(*img, 900, 680);
    EXPECT_TRUE(sky.b > 180 && sky.r < 60) << what << ": sky " << str(sky);
    EXPECT_TRUE(ground.g > 80 && ground.g > 2 * ground.r) << what << ": ground " << str(ground);
    // The square of the UI, pixel-exact at any scene resolution.
    EXPECT_TRUE(near(at(*img, 0, 0), {255, 255, 255}, 2)) << what;
    EXPECT_TRUE(near(at(*img, 100, 100), {255, 255, 255}, 2)) << what;
    EXPECT_FALSE(near(at(*img, 102, 50), {255, 255, 255}, 60)) << what << ": " << str(at(*img, 102, 50));
    EXPECT_FALSE(near(at(*img, 50, 102), {255, 255, 255}, 60)) << what;
  }
}

TEST_F(Showcase, F11TurnsTheWindowIntoAFullScreenOne) {
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const std::string png = dir_ + "/full.png";
  // Two seconds of frames at the 60-fps cap: time enough for the key to arrive first.
  Child app(showcase({"--size", "800x600", "--frames", "120", "--screenshot", png}));
  ASSERT_TRUE(app.waitForErr("first frame presented", 20)) << app.errSoFar();
  auto key = run({"/usr/bin/xdotool", "search", "--sync", "--name", "Stuntline", "key", "F11"}, 20);
  ASSERT_EQ(key.exitCode, 0) << key.err;
  auto r = app.wait(30);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto img = sl::loadImage(png);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 1280);  // the whole screen of the X server
  EXPECT_EQ(img->height, 720);
  // The picture fills it: the sky reaches the top right, and the label anchored to the bottom
  // right corner moved there (an 800x600 picture leaves both black), with no window manager
  // to resize the window.
  EXPECT_FALSE(near(at(*img, 1200, 30), {0, 0, 0}, 20)) << str(at(*img, 1200, 30));
  EXPECT_FALSE(near(at(*img, 1000, 300), {0, 0, 0}, 20)) << str(at(*img, 1000, 300));
  int yellow = 0;
  for (int y = 630; y < 690; ++y)
    for (int x = 860; x < 1240; ++x) yellow += isYellowText(at(*img, x, y));
  EXPECT_GT(yellow, 200) << "the corner label is not in the corner";
}

TEST(Window, WithoutAnyVideoDeviceTheGameRunsHeadless) {
  const std::string dir = sl::test::tempDir("novideo");
  auto r = run(game({"--scene", "Showcase", "--frames", "5", "--data-dir", dir, "--screenshot", dir + "/x.png"}), 60,
               {"SDL_VIDEODRIVER=no-such-driver", "ALSOFT_DRIVERS=null"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("window: no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));  // nothing drawn, nothing written
  std::filesystem::remove_all(dir);
}

TEST_F(Showcase, LosingFocusLetsGoOfHeldKeys) {
  if (!std::filesystem::exists("/usr/bin/xdotool") || !std::filesystem::exists("/usr/bin/xev"))
    GTEST_SKIP() << "xdotool or xev is not installed";
  Child app(showcase({"--frames", "100000"}));
  ASSERT_TRUE(app.waitForErr("first frame presented", 20)) << app.errSoFar();
  auto xdo = [](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return run(args, 20);
  };
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowfocus", "--sync", "%1"}).exitCode, 0);
  xdo({"keydown", "Right"});
  ASSERT_TRUE(app.waitForErr("showcase: key Right down", 10)) << app.errSoFar();
  // Another window takes the focus while Right is still held; its release never reaches us.
  Child other({"/usr/bin/xev", "-name", "other-window"});
  auto focused = xdo({"search", "--sync", "--name", "other-window", "windowfocus", "--sync", "%1"});
  ASSERT_EQ(focused.exitCode, 0) << focused.err;
  EXPECT_TRUE(app.waitForErr("showcase: key Right up", 10)) << app.errSoFar();
  xdo({"keyup", "Right"});
  app.kill(SIGTERM);
  app.wait(10);
}
