// The real binary in a real window under Xvfb: a scripted ride on the practice ground moves
// the bike along and draws it where the side-view camera keeps it: behind the middle of the
// frame, with the track ahead in view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

TEST(PracticeWindow, AScriptedRideMovesTheBikeAndTheCameraKeepsItInView) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  const std::string dir = sl::test::tempDir("practice_window");
  std::ofstream(dir + "/ride.txt") << "5 keydown Up\n";
  auto r =
      sl::test::run(sl::test::game({"--scene", "Practice", "--data-dir", dir, "--input", dir + "/ride.txt", "--frames",
                                    "200", "--screenshot", dir + "/ride.png", "--dump", dir + "/tree.json"}),
                    90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::ifstream in(dir + "/tree.json");
  const auto doc = nlohmann::json::parse(in);
  float bodyX = -1, cameraX = -2, cameraY = 0, cameraZ = 0, wheelX = 0, wheelY = 0;
  for (const auto& o : doc["objects"]) {
    if (o["path"] == "Bike/Body") bodyX = o["position"][0].get<float>();
    if (o["path"] == "Bike/RearWheel") {
      wheelX = o["position"][0].get<float>();
      wheelY = o["position"][1].get<float>();
    }
    if (o["path"] == "Main Camera") {
      cameraX = o["position"][0].get<float>();
      cameraY = o["position"][1].get<float>();
      cameraZ = o["position"][2].get<float>();
    }
  }
  EXPECT_GT(bodyX, 10.0f) << "200 frames of throttle";
  // The camera leads the moving bike, by at most its look-ahead.
  EXPECT_GT(cameraX, bodyX + 1.0f);
  EXPECT_LE(cameraX, bodyX + 14.0f);

  // The frame: sky above, ground below, and the dark tyres in the middle band.
  auto img = sl::loadImage(dir + "/ride.png");
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 1280);
  auto px = [&](int x, int y) { return &img->rgba[(static_cast<std::size_t>(y) * img->width + x) * 4]; };
  const std::uint8_t* sky = px(640, 100);
  EXPECT_GT(sky[2], sky[0]) << "blue sky at the top";
  // Where the rear tyre must appear: 50 degrees of vertical field of view, 16:9.
  const float halfHeight = -cameraZ * std::tan(25.0f * 3.14159265f / 180.0f);
  const int tyreX = static_cast<int>(640 + (wheelX - cameraX) / (halfHeight * 16.0f / 9.0f) * 640);
  const int tyreY = static_cast<int>(360 - (wheelY - cameraY) / halfHeight * 360);
  ASSERT_GT(tyreX, 60);
  ASSERT_LT(tyreX, 640) << "the bike sits behind the centre, the track ahead in view";
  int dark = 0;
  for (int y = std::max(0, tyreY - 50); y < std::min(720, tyreY + 50); ++y)
    for (int x = tyreX - 60; x < tyreX + 60; ++x) {
      const std::uint8_t* p = px(x, y);
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++dark;
    }
  EXPECT_GT(dark, 150) << "the rear tyre is drawn where the camera puts it, around (" << tyreX << ", " << tyreY << ")";
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// With a fixed frame time a window advances the game exactly as a headless run does, so a
// scripted ride (a level's proof) ends in the same state whatever the machine's load.
TEST(PracticeWindow, AFixedFrameTimeRidesTheScriptAsHeadlessDoes) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  const std::string dir = sl::test::tempDir("practice_fixed_frames");
  std::ofstream(dir + "/ride.txt") << "1 keydown Up\n120 keydown Left\n160 keyup Left\n";
  std::string dumps[2];
  for (int window = 0; window < 2; ++window) {
    std::vector<std::string> args = {
        "--scene",      "Practice",        "--data-dir", dir + "/d" + std::to_string(window),
        "--input",      dir + "/ride.txt", "--frames",   "240",
        "--frame-time", "0.0166667",       "--dump",     dir + "/tree" + std::to_string(window)};
    if (!window) args.insert(args.begin(), "--headless");
    auto r = sl::test::run(sl::test::game(args), 90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    dumps[window] = readAll(dir + "/tree" + std::to_string(window));
  }
  ASSERT_NE(dumps[0].find("\"Bike/Body\""), std::string::npos);
  EXPECT_TRUE(dumps[0] == dumps[1]) << "the window's ride differs from the headless one";
}

}  // namespace
