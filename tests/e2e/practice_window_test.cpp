// The real binary in a real window under Xvfb: a scripted ride on the practice ground moves
// the bike along and draws it where the side-view camera keeps it, in the middle of the frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/image.h"
#include "support/process.h"

namespace {

// An X server of our own on a display number nobody uses.
class OwnXvfb {
 public:
  OwnXvfb() {
    for (int n = 140 + getpid() % 200; n < 400; ++n) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      display_ = ":" + std::to_string(n);
      server_ = std::make_unique<sl::test::Child>(
          std::vector<std::string>{"/usr/bin/Xvfb", display_, "-screen", "0", "1280x720x24", "-nolisten", "tcp"});
      for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i) usleep(50000);
      return;
    }
  }
  ~OwnXvfb() {
    if (server_) server_->kill(SIGTERM);
  }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::unique_ptr<sl::test::Child> server_;
};

TEST(PracticeWindow, AScriptedRideMovesTheBikeAndTheCameraKeepsItInView) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  OwnXvfb x;
  ASSERT_FALSE(x.display().empty());
  const std::string dir = sl::test::tempDir("practice_window");
  std::ofstream(dir + "/ride.txt") << "5 keydown Up\n";
  // Leaks at exit inside SDL and the font shaper are the window layer's to chase; this test is
  // about the ride. (The child inherits this variable; an added copy would not override it.)
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string savedAsan = asan ? asan : "";
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  auto r =
      sl::test::run(sl::test::game({"--scene", "Practice", "--data-dir", dir, "--input", dir + "/ride.txt", "--frames",
                                    "200", "--screenshot", dir + "/ride.png", "--dump", dir + "/tree.json"}),
                    90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  if (asan)
    setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::ifstream in(dir + "/tree.json");
  const auto doc = nlohmann::json::parse(in);
  float bodyX = -1, cameraX = -2;
  for (const auto& o : doc["objects"]) {
    if (o["path"] == "Bike/Body") bodyX = o["position"][0].get<float>();
    if (o["path"] == "Main Camera") cameraX = o["position"][0].get<float>();
  }
  EXPECT_GT(bodyX, 10.0f) << "200 frames of throttle";
  EXPECT_NEAR(cameraX, bodyX, 1.0f);

  // The frame: sky above, ground below, and the dark tyres in the middle band.
  auto img = sl::loadImage(dir + "/ride.png");
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 1280);
  auto px = [&](int x, int y) { return &img->rgba[(static_cast<std::size_t>(y) * img->width + x) * 4]; };
  const std::uint8_t* sky = px(640, 100);
  EXPECT_GT(sky[2], sky[0]) << "blue sky at the top";
  int dark = 0;
  for (int y = 300; y < 420; ++y)
    for (int x = 540; x < 740; ++x) {
      const std::uint8_t* p = px(x, y);
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++dark;
    }
  EXPECT_GT(dark, 300) << "the tyres are drawn around the screen centre";
  std::filesystem::remove_all(dir);
}

}  // namespace
