// The real binary under Xvfb: with a best finished run kept for the practice ground, its ghost
// rides off ahead of the player's standing bike; with the ghost switched off (`ghost` 0) the
// same frame shows no second bike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/image.h"
#include "engine/replay/replay_file.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

TEST(GhostWindow, TheBestRunRidesAheadOfTheStandingBike) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  const std::string dir = sl::test::tempDir("ghost_window");
  std::ofstream(dir + "/ride.txt") << "1 keydown Up\n";
  auto rec = sl::test::run(sl::test::game({"--headless", "--scene", "Practice", "--data-dir", dir + "/data", "--input",
                                           dir + "/ride.txt", "--frames", "400"}));
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/data/replays/Practice")) file = e.path().string();
  ASSERT_FALSE(file.empty());
  sl::Replay best = sl::Replay::load(file);
  best.header.finished = true;  // the practice ground has no finish line; this run stands for a finished one
  best.save(file);

  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  std::shared_ptr<sl::Image> shots[2];
  for (int ghost = 0; ghost < 2; ++ghost) {
    const std::string png = dir + "/ghost" + std::to_string(ghost) + ".png";
    auto r = sl::test::run(sl::test::game({"--scene", "Practice", "--data-dir", dir + "/data", "--set",
                                           std::string("ghost=") + (ghost ? "1" : "0"), "--frame-time", "0.0166667",
                                           "--frames", "100", "--screenshot", png}),
                           90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    shots[ghost] = sl::loadImage(png);
    ASSERT_TRUE(shots[ghost]) << r.err;
  }
  // The standing bike and its camera are the same in both; the ghost is what differs, ahead
  // (right) of the middle where the bike stands.
  long ahead = 0, behind = 0;
  const sl::Image& a = *shots[0];
  const sl::Image& b = *shots[1];
  ASSERT_EQ(a.width, b.width);
  for (int y = 0; y < a.height; ++y)
    for (int xx = 0; xx < a.width; ++xx) {
      if (sl::test::closeTo(sl::test::at(a, xx, y), sl::test::at(b, xx, y), 12)) continue;
      (xx > a.width / 2 + 60 ? ahead : behind)++;
    }
  EXPECT_GT(ahead, 400) << "no ghost ahead of the bike";
  EXPECT_LT(behind, ahead / 4) << "the frames differ where the player's bike stands";
}

}  // namespace
