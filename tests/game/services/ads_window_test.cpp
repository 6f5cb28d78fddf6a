// The real binary in a real window under Xvfb: the house ads as the player sees them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

using sl::test::at;
using sl::test::Rgb;
using sl::test::Xvfb;
bool near(Rgb a, Rgb b, int tol = 12) { return sl::test::closeTo(a, b, tol); }

std::shared_ptr<sl::Image> shoot(const Xvfb& x, const std::string& scene) {
  std::string dir = sl::test::tempDir("ads-window");
  std::string png = dir + "/shot.png";
  auto r = sl::test::run(sl::test::game({"--scene", scene, "--frames", "60", "--data-dir", dir, "--set",
                                         "RemoteConfigCheck=1", "--screenshot", png}),
                         60, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return sl::loadImage(png);
}

const Rgb kBanner{18, 92, 107};       // the house banner's teal
const Rgb kInterstitial{13, 26, 51};  // the full-screen ad's navy
const Rgb kClose{217, 51, 51};

TEST(HouseAdsOnScreen, BannersSitInTheirCornersAtTheirSizes) {
  Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb could not start";
  auto img = shoot(x, "AdsPreview_Banners");
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->width, 1280);
  ASSERT_EQ(img->height, 720);
  // Top right 300x40, bottom left 300x40, bottom right 250x250 (corners of each, just inside).
  for (auto [px, py] : {std::pair{983, 3}, std::pair{1277, 37}, std::pair{3, 683}, std::pair{296, 716},
                        std::pair{1033, 473}, std::pair{1277, 716}})
    EXPECT_TRUE(near(at(*img, px, py), kBanner)) << px << "," << py;
  // Just outside them: the scene.
  for (auto [px, py] : {std::pair{975, 3}, std::pair{1277, 45}, std::pair{305, 716}, std::pair{3, 675},
                        std::pair{1025, 600}, std::pair{1100, 465}, std::pair{640, 360}})
    EXPECT_FALSE(near(at(*img, px, py), kBanner)) << px << "," << py;
}

TEST(HouseAdsOnScreen, TheInterstitialCoversTheScreenWithACloseControl) {
  Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb could not start";
  auto img = shoot(x, "AdsPreview_Interstitial");
  ASSERT_NE(img, nullptr);
  for (auto [px, py] : {std::pair{3, 3}, std::pair{1000, 10}, std::pair{3, 716}, std::pair{640, 600}})
    EXPECT_TRUE(near(at(*img, px, py), kInterstitial)) << px << "," << py;
  EXPECT_TRUE(near(at(*img, 1210, 20), kClose));
  // The banner beneath is covered.
  EXPECT_FALSE(near(at(*img, 990, 10), kBanner));
}

}  // namespace
