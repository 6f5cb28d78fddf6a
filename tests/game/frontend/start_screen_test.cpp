// The way in: the first scene passes to the start screen, whose buttons and keys open the
// practice ground and the showcase, or quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/process.h"

using sl::test::game;
using sl::test::run;

TEST(StartScreen, ButtonsAndKeysLeadOnOrQuit) {
  struct Case {
    const char* name;
    const char* script;  // frames at 1/60 s; the start screen is up after 0.2 s
    const char* sceneAtEnd;
    bool quits;
  };
  // The buttons sit at the middle of a 1280x720 window: RIDE at y 350, SHOWCASE 460, QUIT 570.
  const Case cases[] = {
      {"click ride", "30 mousedown 0 640 350\n32 mouseup 0 640 350\n", "Practice", false},
      {"click showcase", "30 mousedown 0 640 460\n32 mouseup 0 640 460\n", "Showcase", false},
      {"enter rides", "30 keydown Return\n31 keyup Return\n", "Practice", false},
      {"click beside the buttons", "30 mousedown 0 100 350\n32 mouseup 0 100 350\n", "Main_Menu", false},
      {"click quit", "30 mousedown 0 640 570\n32 mouseup 0 640 570\n", "Main_Menu", true},
      {"escape quits", "30 keydown Escape\n", "Main_Menu", true},
  };
  for (const Case& c : cases) {
    std::string dir = sl::test::tempDir("start");
    std::ofstream(dir + "/in.txt") << c.script;
    auto r = run(game(
        {"--headless", "--data-dir", dir, "--input", dir + "/in.txt", "--frames", "90", "--dump", dir + "/tree.json"}));
    ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    std::ifstream in(dir + "/tree.json");
    auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["scene"], c.sceneAtEnd) << c.name;
    if (c.quits)
      EXPECT_LT(doc["frames"].get<int>(), 40) << c.name << ": a quit ends the run there and then";
    else
      EXPECT_EQ(doc["frames"].get<int>(), 90) << c.name;
    std::filesystem::remove_all(dir);
  }
}
