// The three worlds on screen, from the real binary under its own Xvfb: each preview shows its
// sky gradient, background layers in front of the sky, and ground with a lighter surface band
// over a darker textured body; and the three look different from one another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

using sl::test::at;
using sl::test::game;
using sl::test::Rgb;
using sl::test::run;
using sl::test::Xvfb;

namespace {

Rgb hex(const char* h) {
  auto c = [&](int i) { return std::stoi(std::string(h + i, 2), nullptr, 16); };
  return {c(1), c(3), c(5)};
}
int dist(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
int sum(Rgb c) { return c.r + c.g + c.b; }
std::string str(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct Look {
  const char* world;
  const char* skyTop;
  const char* horizon;
};
const Look kLooks[] = {
    {"forest", "#6FA8E0", "#E3F1FF"}, {"desert", "#F0B877", "#FFF0D2"}, {"snow", "#9CC3E6", "#F3F8FF"}};

class WorldPreviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    x_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start: " << x_->log();
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    dir_ = sl::test::tempDir("worlds");
  }
  void TearDown() override {
    x_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::unique_ptr<Xvfb> x_;
  std::string dir_;
};

TEST_F(WorldPreviewWindow, EachWorldShowsItsSkyLayersAndGroundEdge) {
  Rgb bands[3];
  for (int i = 0; i < 3; ++i) {
    const Look& l = kLooks[i];
    const std::string png = dir_ + "/" + l.world + ".png";
    auto r = run(game({"--scene", std::string("WorldPreview_") + l.world, "--data-dir", dir_, "--frames", "30",
                       "--screenshot", png}),
                 90);
    ASSERT_EQ(r.exitCode, 0) << l.world << ": " << r.err;
    auto img = sl::loadImage(png);
    ASSERT_TRUE(img) << l.world << ": " << r.err;
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);

    // The top of the sky is the world's sky colour, not its horizon.
    const Rgb top = at(*img, 900, 4);
    EXPECT_LT(dist(top, hex(l.skyTop)), dist(top, hex(l.horizon))) << l.world << " sky " << str(top);
    // Just above the track the background layers stand in front of the sky's horizon.
    int covered = 0;
    for (int x = 40; x < 1280; x += 80)
      if (dist(at(*img, x, 340), hex(l.horizon)) > 60) ++covered;
    EXPECT_GE(covered, 12) << l.world << ": background layers missing above the track";
    // The ground's front face: a lighter band along the top edge over a darker body, and the
    // body textured (not one flat colour along a row).
    const Rgb band = at(*img, 200, 428), body = at(*img, 200, 600);
    EXPECT_GT(sum(band), sum(body) + 60) << l.world << " band " << str(band) << " body " << str(body);
    int lo = 999, hi = 0;
    for (int x = 0; x < 1280; x += 7) {
      lo = std::min(lo, sum(at(*img, x, 600)));
      hi = std::max(hi, sum(at(*img, x, 600)));
    }
    EXPECT_GT(hi - lo, 40) << l.world << ": the body looks untextured";
    bands[i] = band;
  }
  EXPECT_GT(dist(bands[0], bands[1]), 60) << str(bands[0]) << str(bands[1]);
  EXPECT_GT(dist(bands[1], bands[2]), 60) << str(bands[1]) << str(bands[2]);
  EXPECT_GT(dist(bands[0], bands[2]), 60) << str(bands[0]) << str(bands[2]);
}

}  // namespace
