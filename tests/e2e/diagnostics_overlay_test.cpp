// The real binary under Xvfb: F3 shows the frame-rate counter (top right), F4 the log viewer
// (in the sky below the score), both off at the start; the viewer shows the error line the
// test provokes (a damaged settings store) in the error colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

using sl::test::at;

struct Box {
  int x0, y0, x1, y1;
};

// Share of the box's pixels darker than any sky: the overlay's panel behind its text.
double darkShare(const sl::Image& img, Box b) {
  long dark = 0, all = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++all) {
      const auto p = at(img, x, y);
      if (p.r + p.g + p.b < 200) ++dark;
    }
  return static_cast<double>(dark) / static_cast<double>(all);
}

// Pixels in the error colour (red text).
long redPixels(const sl::Image& img, Box b) {
  long n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const auto p = at(img, x, y);
      if (p.r > 180 && p.g < 130 && p.b < 130) ++n;
    }
  return n;
}

struct Toggle {
  const char* name;
  std::vector<std::string> keys;  // pressed in this order, a few frames apart
  bool counter, viewer;
};

class DiagnosticsOverlay : public ::testing::TestWithParam<Toggle> {};

TEST_P(DiagnosticsOverlay, TogglesWithItsKeysAndShowsTheProvokedError) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  const Toggle& t = GetParam();
  const std::string dir = sl::test::tempDir("diagnostics");
  // A store that is not a database: the game logs an error and starts afresh.
  std::ofstream(dir + "/settings.db", std::ios::binary) << std::string(4096, 'x');
  {
    std::ofstream script(dir + "/keys.txt");
    int frame = 5;
    for (const std::string& k : t.keys) {
      script << frame << " keydown " << k << "\n" << frame + 1 << " keyup " << k << "\n";
      frame += 4;
    }
  }
  auto r = sl::test::run(sl::test::game({"--scene", "Practice", "--data-dir", dir, "--input", dir + "/keys.txt",
                                         "--frames", "60", "--size", "1280x720", "--screenshot", dir + "/shot.png"}),
                         90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(r.err.find("settings store:"), std::string::npos) << "the error was not provoked: " << r.err;
  auto shot = sl::loadImage(dir + "/shot.png");
  ASSERT_TRUE(shot) << r.err;
  const sl::Image& img = *shot;
  ASSERT_EQ(img.width, 1280);
  const Box counter{1280 - 200, 14, 1280 - 16, 90};
  const Box viewer{1280 / 5 + 8, 720 * 12 / 100 + 30, 1280 * 4 / 5 - 8, 720 / 2 - 8};
  if (t.counter)
    EXPECT_GT(darkShare(img, counter), 0.5) << "no frame-rate counter top right";
  else
    EXPECT_LT(darkShare(img, counter), 0.05) << "a frame-rate counter nobody asked for";
  if (t.viewer) {
    EXPECT_GT(darkShare(img, viewer), 0.5) << "no log viewer";
    EXPECT_GT(redPixels(img, viewer), 40) << "the error line is not shown in the error colour";
  } else {
    EXPECT_LT(darkShare(img, viewer), 0.05) << "a log viewer nobody asked for";
    EXPECT_EQ(redPixels(img, viewer), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, DiagnosticsOverlay,
                         ::testing::Values(Toggle{"OffAtTheStart", {}, false, false},
                                           Toggle{"F3ShowsTheCounter", {"F3"}, true, false},
                                           Toggle{"F4ShowsTheLog", {"F4"}, false, true},
                                           Toggle{"Both", {"F3", "F4"}, true, true},
                                           Toggle{"F4AgainHidesTheLog", {"F3", "F4", "F4"}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The filter box takes text as the keyboard layout types it (capitals, punctuation), not only
// the keys the game knows: typed over X, the error line stays for "STORE:" and goes for "STORE;".
TEST(DiagnosticsFilter, TypedTextFiltersTheLog) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  const std::vector<std::string> env = {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2", "ALSOFT_DRIVERS=null"};
  const std::string dir = sl::test::tempDir("diagnostics_filter");
  std::ofstream(dir + "/settings.db", std::ios::binary) << std::string(4096, 'x');
  sl::test::Child app(
      sl::test::game({"--scene", "Practice", "--data-dir", dir, "--frames", "100000", "--size", "1280x720"}), env);
  ASSERT_TRUE(app.waitForErr("first frame presented", 30)) << app.errSoFar();
  auto xdo = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return sl::test::run(args, 20, env);
  };
  int shots = 0;
  // F12's picture of the screen as it is now.
  auto screen = [&]() -> std::shared_ptr<sl::Image> {
    ++shots;
    xdo({"key", "F12"});
    const std::regex line("screenshot saved to (\\S+)\n");
    std::vector<std::string> paths;
    for (int i = 0; i < 200 && static_cast<int>(paths.size()) < shots; ++i) {
      app.waitForErr("\x01", 0.1);  // never printed: reads for a tenth of a second
      paths.clear();
      const std::string err = app.errSoFar();
      for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
        paths.push_back((*it)[1].str());
    }
    if (static_cast<int>(paths.size()) < shots) return nullptr;
    return sl::loadImage(paths.back());
  };
  ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowfocus", "--sync", "%1"}).exitCode, 0);
  xdo({"key", "F4"});
  const Box viewer{1280 / 5 + 8, 720 * 12 / 100 + 50, 1280 * 4 / 5 - 8, 720 / 2 - 8};
  auto before = screen();
  ASSERT_TRUE(before) << app.errSoFar();
  ASSERT_GT(redPixels(*before, viewer), 40) << "the provoked error is not in the viewer";
  // The filter box sits right of the two checkboxes on the viewer's first row.
  xdo({"mousemove", "500", "122", "click", "1"});
  // A shot taken after the click means the game has had the frames to give the box the focus
  // before any text arrives, however slowly it runs.
  auto focused = screen();
  ASSERT_TRUE(focused) << app.errSoFar();
  EXPECT_GT(redPixels(*focused, viewer), 40) << "an empty filter shows every line";
  xdo({"type", "--delay", "60", "STORE:"});
  auto kept = screen();
  ASSERT_TRUE(kept) << app.errSoFar();
  EXPECT_GT(redPixels(*kept, viewer), 40) << "\"STORE:\" is in the error line";
  xdo({"key", "--delay", "60", "BackSpace"});
  xdo({"type", "--delay", "60", ";"});
  auto gone = screen();
  ASSERT_TRUE(gone) << app.errSoFar();
  EXPECT_EQ(redPixels(*gone, viewer), 0) << "\"STORE;\" is in no line";
  EXPECT_GT(darkShare(*gone, viewer), 0.5) << "the viewer is still open";
  app.kill(SIGTERM);
  app.wait(20);
}

}  // namespace
