// The real binary on the gameplay scene in a real window under Xvfb: the countdown and the
// pause dialog are drawn where a player looks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

struct Region {
  int x0, y0, x1, y1;  // pixels, origin top-left
};

TEST(Level1Window, TheCountdownAndThePauseDialogAreOnScreen) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  using Pixel = const std::uint8_t*;
  struct Case {
    const char* name;
    std::string script;
    int frames;
    Region region;
    std::function<bool(Pixel)> looksRight;
    int atLeast;
  };
  const Case cases[] = {
      // Gold figures on the dark plate under the run clock.
      {"countdown", "", 40, {530, 140, 750, 280}, [](Pixel p) { return p[0] > 200 && p[1] > 150 && p[2] < 110; }, 1500},
      // The blue title band of the pause card across the middle of the screen.
      {"pause",
       "250 keydown P\n254 keyup P\n",
       300,
       {340, 156, 940, 171},
       [](Pixel p) { return p[2] > 170 && p[0] < 90 && p[1] > 80 && p[1] < 140; },
       8000},
      // Its dark card below the band, and the green resume button on it.
      {"pause card",
       "250 keydown P\n254 keyup P\n",
       300,
       {340, 300, 940, 330},
       [](Pixel p) { return p[0] < 40 && p[1] < 40 && p[2] < 50; },
       15000},
      {"resume button",
       "250 keydown P\n254 keyup P\n",
       300,
       {760, 475, 910, 485},
       [](Pixel p) { return p[1] > 130 && p[0] < 80 && p[2] < 110; },
       1200},
  };
  // One run of the game per script; the cases that share one look at the same frame.
  std::map<std::string, std::string> shots;
  const std::string dir = sl::test::tempDir("level1_window");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = c.script + "@" + std::to_string(c.frames);
    if (!shots.count(key)) {
      const std::string run = dir + "/" + std::to_string(shots.size());
      std::filesystem::create_directories(run);
      std::ofstream(run + "/input.txt") << c.script;
      auto r = sl::test::run(sl::test::game({"--scene", "Level1", "--data-dir", run, "--input", run + "/input.txt",
                                             "--frames", std::to_string(c.frames), "--screenshot", run + "/shot.png"}),
                             90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      shots[key] = run + "/shot.png";
    }
    auto img = sl::loadImage(shots[key]);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);
    int matching = 0;
    for (int y = c.region.y0; y < c.region.y1; ++y)
      for (int px = c.region.x0; px < c.region.x1; ++px)
        matching += c.looksRight(&img->rgba[(static_cast<std::size_t>(y) * img->width + px) * 4]);
    EXPECT_GE(matching, c.atLeast);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
