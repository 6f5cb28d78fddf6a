// The way in, through the real binary with scripted input: the consent panel on a fresh
// install, its answer leading to the main menu by mouse or keys, the menu's exit dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/process.h"

using sl::test::game;
using sl::test::run;

TEST(StartScreen, ConsentThenMenuByMouseOrKeys) {
  struct Case {
    const char* name;
    const char* script;  // frames at 1/60 s
    const char* sceneAtEnd;
    bool quits;
  };
  // At 1280x720 the consent card's I AGREE sits at (440, 510), NO THANKS at (840, 510). The
  // menu opens on the next frame and hides its loading screen after 1 s; its exit dialog's
  // YES sits at (510, 510).
  const Case cases[] = {
      {"no answer waits", "", "Consent", false},
      {"click beside the buttons", "30 mousedown 0 640 660\n32 mouseup 0 640 660\n", "Consent", false},
      {"click I agree", "30 mousedown 0 440 510\n32 mouseup 0 440 510\n", "Main_Menu", false},
      {"click no thanks", "30 mousedown 0 840 510\n32 mouseup 0 840 510\n", "Main_Menu", false},
      {"keys: the first shows the focus, enter agrees",
       "30 keydown Down\n31 keyup Down\n40 keydown Return\n41 keyup Return\n", "Main_Menu", false},
      {"agree, escape, yes quits",
       "30 mousedown 0 440 510\n32 mouseup 0 440 510\n110 keydown Escape\n111 keyup Escape\n"
       "130 mousedown 0 510 510\n132 mouseup 0 510 510\n",
       "Main_Menu", true},
  };
  for (const Case& c : cases) {
    std::string dir = sl::test::tempDir("start");
    std::ofstream(dir + "/in.txt") << c.script;
    auto r = run(game({"--headless", "--data-dir", dir, "--input", dir + "/in.txt", "--frames", "160", "--dump",
                       dir + "/tree.json"}));
    ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    std::ifstream in(dir + "/tree.json");
    auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["scene"], c.sceneAtEnd) << c.name;
    if (c.quits)
      EXPECT_LT(doc["frames"].get<int>(), 140) << c.name << ": a quit ends the run there and then";
    else
      EXPECT_EQ(doc["frames"].get<int>(), 160) << c.name;
    std::filesystem::remove_all(dir);
  }
}
