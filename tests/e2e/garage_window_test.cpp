// The garage's preview scene in the real binary, in a real window under its own Xvfb, at 16:9
// and 4:3: the mouse browses, buys and turns the bike, and the picture shows the bike on show.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

TEST(GarageWindow, TheMouseBrowsesBuysAndTurnsTheBikeAtBothAspects) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  struct Case {
    const char* size;
    int nextX, nextY;  // the next arrow, window pixels from the top-left
    int buyX, buyY;    // the buy button
  };
  const Case cases[] = {{"1280x720", 1204, 360, 964, 584}, {"1024x768", 953, 384, 811, 642}};
  sl::test::Xvfb x("1280x1024x24");
  ASSERT_TRUE(x.ok()) << x.log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string dir = sl::test::tempDir("garage_window");
    std::ofstream(dir + "/in.txt") << "20 mousedown 0 " << c.nextX << " " << c.nextY << "\n"
                                   << "22 mouseup 0 " << c.nextX << " " << c.nextY << "\n"
                                   << "40 mousedown 0 " << c.buyX << " " << c.buyY << "\n"
                                   << "42 mouseup 0 " << c.buyX << " " << c.buyY << "\n"
                                   << "60 mousedown 0 700 250\n"
                                   << "62 mousemove 750 250\n"
                                   << "64 mousemove 800 250\n"
                                   << "66 mouseup 0 800 250\n";
    const std::vector<std::string> env = {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"};
    auto r = sl::test::run(sl::test::game({"--scene", "GaragePreview", "--data-dir", dir, "--set", "XP=2600", "--size",
                                           c.size, "--input", dir + "/in.txt", "--frames", "90", "--screenshot",
                                           dir + "/shot.png", "--dump", dir + "/tree.json"}),
                           90, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    auto keys = sl::test::run(sl::test::game({"--headless", "--data-dir", dir, "--settings"}), 30);
    EXPECT_NE(keys.out.find("unLockCar2\tint\t1"), std::string::npos) << keys.out;
    EXPECT_NE(keys.out.find("XP\tint\t100"), std::string::npos) << keys.out;

    std::ifstream in(dir + "/tree.json");
    const auto doc = nlohmann::json::parse(in);
    float turn = 0;
    bool bike1Shown = false;
    for (const auto& o : doc["objects"]) {
      if (o["path"] == "Garage/Stage/Turntable") turn = o["euler"][1].get<float>();
      if (o["path"] == "Garage/Stage/Turntable/Bike1") bike1Shown = o["active"].get<bool>();
    }
    EXPECT_TRUE(bike1Shown);
    // 100 pixels to the right at 0.2 degrees a pixel turn the table back by 20 degrees.
    EXPECT_NEAR(turn, 340.0f, 0.5f);

    // Bike 1's blue frame is drawn right of the stats card.
    auto img = sl::loadImage(dir + "/shot.png");
    ASSERT_TRUE(img);
    int blue = 0;
    for (int y = img->height / 4; y < img->height * 3 / 4; ++y)
      for (int px = img->width / 2; px < img->width; ++px) {
        const std::uint8_t* p = &img->rgba[(static_cast<std::size_t>(y) * img->width + px) * 4];
        // Deep blue with little red: the frame, not the sky behind the stage (red above 100).
        if (p[0] < 80 && p[2] > 150 && p[2] > p[0] + 80) ++blue;
      }
    EXPECT_GT(blue, 300) << "the blue bike on the turntable";
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
