// The real binary in a real window under Xvfb: level 1 ridden to the finish by its proof input,
// then real X input (xdotool) from there. The complete dialog shows the gold medal, its RECORDS
// button brings the menu back with the level's records card open (one run), and with the card
// closed the level strip shows level 1's medal in gold.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

using sl::test::Child;
using sl::test::game;
using sl::test::run;

sl::test::ProcessResult xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return run(args, 20);
}
void clickAt(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  xdo({"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// F12's screenshot: the path the game names once it is written, loaded.
std::shared_ptr<sl::Image> screenshot(Child& app, int nth) {
  xdo({"key", "F12"});
  for (double t = 0; t < 10; t += 0.1) {
    const std::string& err = app.errSoFar();
    std::vector<std::string> paths;
    const std::regex saved("screenshot saved to ([^\\n]+)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), saved); it != std::sregex_iterator(); ++it)
      paths.push_back((*it)[1].str());
    if (static_cast<int>(paths.size()) >= nth) return sl::loadImage(paths[static_cast<std::size_t>(nth) - 1]);
    app.waitForErr("\x01never\x01", 0.1);
  }
  return nullptr;
}

// Pixels in the box near the gold medal colour (1.0, 0.82, 0.25).
int goldPixels(const sl::Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (sl::test::closeTo(sl::test::at(img, x, y), {255, 209, 64}, 40)) ++n;
  return n;
}

TEST(TrialsWindow, FinishLevel1SeeTheMedalOpenTheRecordsAndTheStrip) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const std::string dir = sl::test::tempDir("trials_window");
  const std::string proof = std::string(STUNTLINE_SOURCE_DIR) + "/assets/levels/proofs/level_01.txt";
  Child app(game({"--data-dir", dir, "--set", "TermsShown=1", "--set", "userConsent=1", "--set", "Selected Level=1",
                  "--scene", "Level1", "--frame-time", "0.016666666666666666", "--input", proof, "--frames", "100000",
                  "--size", "1280x720"}));
  ASSERT_TRUE(app.waitForErr("first frame presented", 30)) << app.errSoFar();
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
  ASSERT_TRUE(app.waitForErr("timed run: stunt 1 in 00:22.60, GOLD", 240)) << app.errSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the dialog settles

  auto done = screenshot(app, 1);
  ASSERT_TRUE(done) << app.errSoFar();
  EXPECT_GT(goldPixels(*done, 540, 410, 740, 436), 150) << "no gold medal line on the complete dialog";

  clickAt(715, 504);  // RECORDS
  ASSERT_TRUE(app.waitForErr("records card: level 1, 1 runs", 20)) << app.errSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  clickAt(570, 530);  // the card's CLOSE
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto strip = screenshot(app, 2);
  ASSERT_TRUE(strip) << app.errSoFar();
  // Level 1's button sits at the strip's left edge, its best line near its bottom.
  EXPECT_GT(goldPixels(*strip, 0, 420, 160, 450), 100) << "no gold medal on the level strip";
  app.kill(SIGTERM);
  app.wait(10);
  std::filesystem::remove_all(dir);
}

}  // namespace
