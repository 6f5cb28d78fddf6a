// The real binary in a real window under its own Xvfb (no window manager): the window's
// size, place and full-screen state come back at the next start, and F12 saves a screenshot
// into the data folder and says where on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "engine/core/image.h"
#include "support/process.h"
#include "support/xvfb.h"

using sl::test::Child;
using sl::test::game;
using sl::test::run;
using sl::test::Xvfb;

namespace {

class WindowState : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
    x_ = std::make_unique<Xvfb>("1600x900x24");
    ASSERT_TRUE(x_->ok()) << x_->log();
    env_ = {"DISPLAY=" + x_->display(), "LP_NUM_THREADS=2", "ALSOFT_DRIVERS=null"};
    dir_ = sl::test::tempDir("window_state");
  }

  std::unique_ptr<Child> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"--scene", "Showcase", "--data-dir", dir_, "--frames", "100000"};
    a.insert(a.end(), extra.begin(), extra.end());
    auto c = std::make_unique<Child>(game(a), env_);
    EXPECT_TRUE(c->waitForErr("first frame presented", 30)) << c->errSoFar();
    return c;
  }
  // The window closed as a desktop closes it: SDL turns the signal into a quit.
  void close(Child& c) {
    c.kill(SIGTERM);
    auto r = c.wait(30);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  sl::test::ProcessResult xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return run(args, 20, env_);
  }
  // "x,y wxh" of the game's window as the X server has it.
  std::string geometry() {
    auto r = xdo({"search", "--sync", "--name", "Stuntline", "getwindowgeometry", "%1"});
    std::smatch m;
    if (!std::regex_search(r.out, m, std::regex(R"(Position: (-?\d+),(-?\d+)[^\n]*\n\s*Geometry: (\d+)x(\d+))")))
      return "none: " + r.out + r.err;
    return m[1].str() + "," + m[2].str() + " " + m[3].str() + "x" + m[4].str();
  }
  std::string settings() { return run(game({"--settings", "--data-dir", dir_})).out; }
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

  std::unique_ptr<Xvfb> x_;
  std::vector<std::string> env_;
  std::string dir_;
};

TEST_F(WindowState, SizePlaceAndFullScreenComeBackAtTheNextStart) {
  {
    auto app = start();
    EXPECT_EQ(geometry(), "160,90 1280x720") << "a first start: the default size, centred";
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowsize", "%1", "900", "500"}).exitCode, 0);
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "120", "80"}).exitCode, 0);
    settle();
    close(*app);
  }
  const std::string stored = settings();
  for (const char* line : {"window.width\tint\t900\n", "window.height\tint\t500\n", "window.x\tint\t120\n",
                           "window.y\tint\t80\n", "window.fullscreen\tint\t0\n"})
    EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
  {
    auto app = start();
    EXPECT_EQ(geometry(), "120,80 900x500");
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "key", "F11"}).exitCode, 0);
    settle();
    EXPECT_EQ(geometry(), "0,0 1600x900") << "F11 fills the screen without a window manager";
    close(*app);
  }
  EXPECT_NE(settings().find("window.fullscreen\tint\t1\n"), std::string::npos);
  {
    // Full screen again, and leaving it gives back the window it had.
    auto app = start();
    EXPECT_EQ(geometry(), "0,0 1600x900");
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "key", "F11"}).exitCode, 0);
    settle();
    EXPECT_EQ(geometry(), "120,80 900x500");
    close(*app);
  }
  EXPECT_NE(settings().find("window.fullscreen\tint\t0\n"), std::string::npos);
  // --size wins over the stored size, and the drawn picture has the window's size.
  auto shot = run(game({"--scene", "Showcase", "--data-dir", dir_, "--frames", "20", "--size", "640x400",
                        "--screenshot", dir_ + "/sized.png"}),
                  60, env_);
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  auto img = sl::loadImage(dir_ + "/sized.png");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 640);
  EXPECT_EQ(img->height, 400);
}

TEST_F(WindowState, TheWindowShowsTheGamesIcon) {
  if (!std::filesystem::exists("/usr/bin/xprop")) GTEST_SKIP() << "xprop (x11-utils) is not installed";
  auto app = start();
  // Width and height lead the property, then the pixels as ARGB words: read those two.
  auto icon = run(
      {"/usr/bin/xprop", "-name", "Stuntline", "-len", "16", "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"},
      20, env_);
  EXPECT_EQ(icon.out, "_NET_WM_ICON = 256, 256\n") << icon.err;
  close(*app);
}

TEST_F(WindowState, APlaceOffEveryScreenIsNotRestored) {
  // A window last seen on a monitor that is gone comes back centred, at its size.
  ASSERT_EQ(run(game({"--data-dir", dir_, "--set", "window.x=5000", "--set", "window.y=3000", "--set",
                      "window.width=800", "--set", "window.height=600", "--settings"}))
                .exitCode,
            0);
  auto app = start();
  EXPECT_EQ(geometry(), "400,150 800x600");
  close(*app);
}

// Share of the box's pixels darker than the Showcase's ground and sky: the note's panel.
double darkShare(const sl::Image& img, int x0, int y0, int x1, int y1) {
  long dark = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) {
      const auto p = sl::test::at(img, x, y);
      dark += p.r + p.g + p.b < 150;
    }
  return static_cast<double>(dark) / static_cast<double>(all);
}

TEST_F(WindowState, F12SavesAScreenshotInTheDataFolderAndSaysWhere) {
  Child app(game({"--scene", "Showcase", "--data-dir", dir_, "--size", "1280x720", "--frames", "100000"}), env_);
  ASSERT_TRUE(app.waitForErr("first frame presented", 30)) << app.errSoFar();
  // Two shots: the second shows the note the first left on screen.
  std::vector<std::filesystem::path> saved;
  for (int shot = 1; shot <= 2; ++shot) {
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "key", "F12"}).exitCode, 0);
    const std::regex line("screenshot saved to (\\S+)\n");
    for (int i = 0; i < 200; ++i) {
      app.waitForErr("\x01", 0.1);  // never printed: reads for a tenth of a second
      const std::string err = app.errSoFar();
      auto begin = std::sregex_iterator(err.begin(), err.end(), line);
      if (std::distance(begin, std::sregex_iterator()) >= shot) break;
    }
    const std::string err = app.errSoFar();
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
      paths.push_back((*it)[1].str());
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(shot)) << err;
    saved.emplace_back(paths.back());
  }
  close(app);
  EXPECT_NE(saved[0], saved[1]) << "a second shot does not overwrite the first";
  std::vector<std::shared_ptr<sl::Image>> pictures;
  for (const auto& path : saved) {
    EXPECT_EQ(path.parent_path(), std::filesystem::path(dir_) / "screenshots");
    pictures.push_back(sl::loadImage(path.string()));
    ASSERT_TRUE(pictures.back()) << path;
    EXPECT_EQ(pictures.back()->width, 1280);
    EXPECT_EQ(pictures.back()->height, 720);
  }
  // The note low in the middle: not in the first picture, over the second.
  EXPECT_LT(darkShare(*pictures[0], 560, 676, 720, 690), 0.05);
  EXPECT_GT(darkShare(*pictures[1], 560, 676, 720, 690), 0.5) << "no note on screen";
}

}  // namespace
