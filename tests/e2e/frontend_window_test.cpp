// The front end through the real binary in a real window under Xvfb, driven by real X input
// (xdotool): a fresh data folder shows the consent panel; agreeing opens the menu; the mouse
// and the keys walk to level 1, through the garage and into "Level1"; its pause menu's HOME
// brings the menu back on its home screen; a second start goes straight through to the menu
// with the stored answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/process.h"
#include "support/xvfb.h"

namespace {

using sl::test::Child;
using sl::test::game;
using sl::test::run;

class FrontEndWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
    if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
    x_ = std::make_unique<sl::test::Xvfb>();
    ASSERT_TRUE(x_->ok()) << x_->log();
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    dir_ = sl::test::tempDir("frontend_window");
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  static sl::test::ProcessResult xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return run(args, 20);
  }
  // A left click at window pixels (origin top-left; the window sits at the screen's origin).
  static void clickAt(int x, int y) {
    xdo({"mousemove", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdo({"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  static void key(const std::string& k) {
    xdo({"key", k});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Waits until stderr holds text at least n times.
  static bool waitForCount(Child& app, const std::string& text, int n, double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      const std::string& err = app.errSoFar();
      int count = 0;
      for (auto at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++count;
      if (count >= n) return true;
      app.waitForErr("\x01never\x01", 0.1);  // lets the output in
    }
    return false;
  }
  std::string settings() { return run(game({"--data-dir", dir_, "--settings"}), 30).out; }

  std::unique_ptr<sl::test::Xvfb> x_;
  std::string dir_;
};

TEST_F(FrontEndWindow, ConsentMenuLevelGarageRideThenASecondStartSkipsConsent) {
  {
    Child app(game({"--data-dir", dir_, "--frames", "100000", "--size", "1280x720", "--dump", dir_ + "/end.json"}));
    ASSERT_TRUE(app.waitForErr("first frame presented", 20)) << app.errSoFar();
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(app.errSoFar().find("user consent"), std::string::npos) << "the panel waits for an answer";

    clickAt(440, 510);  // I AGREE
    ASSERT_TRUE(app.waitForErr("user consent: true", 10)) << app.errSoFar();
    ASSERT_TRUE(app.waitForErr("main menu: ready", 10)) << app.errSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // the menu's opening loading screen

    clickAt(640, 324);  // PLAY
    // The mode screen by keys: the first key shows the focus on the STUNT card, Enter takes it.
    key("Down");
    key("Return");
    clickAt(340, 340);  // level 1 of the strip
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    clickAt(840, 600);  // the garage's SELECT
    ASSERT_TRUE(app.waitForErr("main menu: loading Level1", 10)) << app.errSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the stunt level plays
    // Its pause menu (Escape) and HOME: the menu opens again, on its home screen.
    key("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clickAt(444, 504);  // HOME
    ASSERT_TRUE(waitForCount(app, "main menu: ready", 2, 15)) << app.errSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Escape on the home screen asks to leave; YES ends the game, which writes its scene tree.
    key("Escape");
    clickAt(510, 510);
    auto end = app.wait(20);
    ASSERT_EQ(end.exitCode, 0) << app.errSoFar();
  }
  {
    std::ifstream in(dir_ + "/end.json");
    ASSERT_TRUE(in) << "no scene tree at exit";
    auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["scene"], "Main_Menu");
    bool home = false, strip = true;
    for (const auto& o : doc["objects"]) {
      if (o["path"] == "Canvas/Home") home = o["activeInHierarchy"].get<bool>();
      if (o["path"] == "Canvas/Levels") strip = o["activeInHierarchy"].get<bool>();
    }
    EXPECT_TRUE(home) << "back from the level, the menu opens on its home screen";
    EXPECT_FALSE(strip);
  }
  std::string s = settings();
  EXPECT_NE(s.find("TermsShown\tint\t1"), std::string::npos) << s;
  EXPECT_NE(s.find("userConsent\tint\t1"), std::string::npos) << s;
  EXPECT_NE(s.find("Selected Level\tint\t1"), std::string::npos) << s;
  EXPECT_NE(s.find("Mode\tint\t0"), std::string::npos) << s;

  // Second start: no panel, no input, straight to the menu with the stored consent.
  Child again(game({"--data-dir", dir_, "--frames", "100000", "--size", "1280x720"}));
  ASSERT_TRUE(again.waitForErr("main menu: ready", 20)) << again.errSoFar();
  const std::string err = again.errSoFar();
  EXPECT_NE(err.find("user consent: true"), std::string::npos) << err;
  EXPECT_LT(err.find("user consent: true"), err.find("main menu: ready")) << "consent is read before the menu opens";
  again.kill(SIGTERM);
  again.wait(10);
}

// Whatever mode an earlier ride left in the store (a race, or a tap on the locked race card),
// the stunt levels' ways in, driven by real X input, end in the stunt level chosen.
TEST_F(FrontEndWindow, TheStuntLevelsWaysInPlayAStuntLevelWhateverModeWasStored) {
  struct Case {
    const char* name;
    int storedMode;
    bool lockedRaceFirst;  // PLAY, a tap on the locked RACE card, BACK first
  };
  const Case cases[] = {{"the locked RACE card tapped, BACK, STUNT LEVELS", 0, true},
                        {"race levels stored, STUNT LEVELS", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto prepared = run(game({"--data-dir", dir_, "--headless", "--frames", "1", "--set", "TermsShown=1", "--set",
                              "userConsent=1", "--set", "Mode=" + std::to_string(c.storedMode)}),
                        30);
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err;

    Child app(game({"--data-dir", dir_, "--frames", "100000", "--size", "1280x720"}));
    ASSERT_TRUE(app.waitForErr("first frame presented", 20)) << app.errSoFar();
    ASSERT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
    ASSERT_TRUE(app.waitForErr("main menu: ready", 20)) << app.errSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // the menu's opening loading screen
    if (c.lockedRaceFirst) {
      clickAt(640, 324);  // PLAY
      clickAt(640, 360);  // the RACE card, locked with one level open
      clickAt(134, 60);   // BACK
    }
    clickAt(640, 420);  // STUNT LEVELS
    clickAt(340, 340);  // level 1 of the strip
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    clickAt(840, 600);  // the garage's RIDE THIS BIKE
    ASSERT_TRUE(app.waitForErr("main menu: loading Level1", 10)) << app.errSoFar();
    EXPECT_TRUE(app.waitForErr("stunt level 1 starts", 10)) << app.errSoFar();
    app.kill(SIGTERM);
    app.wait(10);
    const std::string s = settings();
    EXPECT_NE(s.find("Mode\tint\t0"), std::string::npos) << s;
    EXPECT_NE(s.find("Selected Level\tint\t1"), std::string::npos) << s;
  }
}

}  // namespace

// The settings card at the largest UI size on the smallest window, by real X input: the first
// start turns the riding switches and the stick's dead zone with the keys (the focus ring), the
// second, which must find them stored, turns them back with the mouse where the grown card
// draws them, with a UI size step and the colour-safe switch.
TEST_F(FrontEndWindow, AtTheLargestUiSizeOnTheSmallestWindowTheSettingsSwitchByKeysAndMouse) {
  auto start = [&] {
    auto app = std::make_unique<Child>(game({"--data-dir", dir_, "--frames", "100000", "--size", "800x600", "--set",
                                             "TermsShown=1", "--set", "userConsent=1", "--set", "UI Scale=150"}));
    EXPECT_TRUE(app->waitForErr("main menu: ready", 20)) << app->errSoFar();
    EXPECT_EQ(xdo({"search", "--sync", "--name", "Stuntline", "windowmove", "%1", "0", "0"}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // the menu's opening loading screen
    // The home screen grows to 800 / 1024 pixels a unit (the plain size would be 0.72).
    clickAt(244, 422);  // SETTINGS
    return app;
  };
  auto stop = [](std::unique_ptr<Child>& app) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    app->kill(SIGTERM);
    app->wait(10);
  };
  auto has = [](const std::string& s, const std::string& line) { return s.find(line) != std::string::npos; };
  {
    auto app = start();
    // The first key shows the ring on the first control (LOW); down through the volume and size
    // rows to the first row of switches, along it to REDUCED MOTION, down to TAP FOR GAS, then up
    // past it to the dead zone's "-" above.
    for (const char* k :
         {"Down", "Down", "Down", "Down", "Right", "Right", "Return", "Down", "Return", "Up", "Up", "Return"})
      key(k);
    stop(app);
  }
  std::string s = settings();
  EXPECT_TRUE(has(s, "reducedMotion\tint\t1")) << s;
  EXPECT_TRUE(has(s, "gasToggle\tint\t1")) << s;
  EXPECT_TRUE(has(s, "padDeadZone\tint\t10")) << s;
  {
    auto app = start();
    // The card grows to 1.5 x 0.72 pixels a unit about the window's middle.
    clickAt(653, 365);  // REDUCED MOTION
    clickAt(653, 432);  // TAP FOR GAS
    clickAt(731, 270);  // the dead zone's "+"
    clickAt(731, 270);
    clickAt(220, 270);  // the UI size's "-"
    clickAt(147, 499);  // COLOUR-SAFE
    stop(app);
  }
  s = settings();
  EXPECT_TRUE(has(s, "reducedMotion\tint\t0")) << s;
  EXPECT_TRUE(has(s, "gasToggle\tint\t0")) << s;
  EXPECT_TRUE(has(s, "padDeadZone\tint\t20")) << s;
  EXPECT_TRUE(has(s, "UI Scale\tint\t140")) << s;
  EXPECT_TRUE(has(s, "Colour Safe\tint\t1")) << s;
}
