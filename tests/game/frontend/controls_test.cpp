// The controls screen on the real menu scene, and rebinding end to end through the real
// binary: a rebound key drives the bike in the next ride, and the binding outlives a restart.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "frontend_fixture.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/controls_rebind.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using Controls = FrontEnd;

std::string label(Engine& e, const std::string& row) {
  return e.find("Canvas/ControlsDialog/Card/" + row + "/Label")->getComponent<Text>()->text;
}

TEST_F(Controls, RebindFlagTwiceRestoreAndCancel) {
  struct Step {
    const char* name;
    int action;
    bool pad;
    Key key;     // the key pressed while waiting (None: a pad button)
    int button;  // the pad button pressed while waiting
    const char* gasKey;
    const char* brakeKey;
    const char* gasPad;
    bool warned;
  };
  const Step steps[] = {
      {"gas to J", 0, false, Key::J, -1, "J", "DOWN", "D-PAD UP", false},
      {"brake to J too: flagged", 1, false, Key::J, -1, "J", "J", "D-PAD UP", true},
      {"brake back to K", 1, false, Key::K, -1, "J", "K", "D-PAD UP", false},
      {"escape cancels", 0, false, Key::Escape, -1, "J", "K", "D-PAD UP", false},
      {"gas on the pad to RB", 0, true, Key::None, 10, "J", "K", "RB", false},
  };
  Menus_Script_Handler& m = menu();
  seconds(0.2);
  m.controlsDialog(true);
  frames(2);
  auto* rebind = find("Canvas/ControlsDialog")->getComponent<ControlsRebind>();
  ASSERT_NE(rebind, nullptr);
  EXPECT_EQ(label(game(), "Key0"), "UP");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.pad)
      rebind->listenPad(s.action);
    else
      rebind->listenKey(s.action);
    frames(1);
    EXPECT_EQ(rebind->listeningAction(), s.action);
    if (s.key != Key::None)
      tap(s.key);
    else
      padTap(s.button);
    EXPECT_EQ(rebind->listeningAction(), -1);
    EXPECT_TRUE(shown("Canvas/ControlsDialog")) << "a key taken by the screen does not close it";
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
    EXPECT_EQ(label(game(), "Key0"), s.gasKey);
    EXPECT_EQ(label(game(), "Key1"), s.brakeKey);
    EXPECT_EQ(label(game(), "Pad0"), s.gasPad);
    const std::string warning = find("Canvas/ControlsDialog/Card/Warning")->getComponent<Text>()->text;
    EXPECT_EQ(!warning.empty(), s.warned) << warning;
    if (s.warned) {
      EXPECT_NE(warning.find("J is bound twice"), std::string::npos) << warning;
    }
    // What the screen shows is what the store holds.
    ControlBindings stored = ControlBindings::load(store());
    EXPECT_EQ(std::string(keyName(stored.keys[0])), std::string(s.gasKey) == "J" ? "J" : "Up");
  }
  find("Canvas/ControlsDialog/Card/Defaults")->getComponent<Button>()->click();
  EXPECT_TRUE(ControlBindings::load(store()).isDefault());
  EXPECT_EQ(label(game(), "Key0"), "UP");
  EXPECT_EQ(label(game(), "Pad0"), "D-PAD UP");
}

TEST(ControlBindingsStore, DamagedEntriesKeepTheDefaults) {
  auto s = Settings::inMemory();
  s->setString("bindKey0", "NoSuchKey");
  s->setString("bindKey1", "Escape");
  s->setInt("bindPad2", 99);
  s->setString("bindKey3", "j");
  ControlBindings b = ControlBindings::load(*s);
  EXPECT_EQ(b.keys[0], Key::Up);
  EXPECT_EQ(b.keys[1], Key::Down);
  EXPECT_EQ(b.pad[2], 13);
  EXPECT_EQ(b.keys[3], Key::J);
}

// Every pad button a binding can name, A (0) included, comes back from the store as saved, for
// every action; and so does every key the rebinding accepts, in a store reopened from disk.
TEST(ControlBindingsStore, EveryPadButtonAndKeySurvivesASaveAndAReload) {
  const std::string dir = sl::test::tempDir("bindings");
  for (int button = 0; button < kMaxGamepadButtons; ++button) {
    for (int a = 0; a < ControlBindings::kActionCount; ++a) {
      SCOPED_TRACE("button " + std::to_string(button) + " for " + ControlBindings::kNames[static_cast<std::size_t>(a)]);
      ControlBindings b;
      b.pad[static_cast<std::size_t>(a)] = button;
      b.keys[static_cast<std::size_t>(a)] = static_cast<Key>(static_cast<int>(Key::A) + (button % 26));
      {
        auto s = Settings::open(dir);
        b.save(*s);
      }
      auto reopened = Settings::open(dir);
      const ControlBindings back = ControlBindings::load(*reopened);
      EXPECT_EQ(back.pad, b.pad);
      EXPECT_EQ(back.keys, b.keys);
    }
  }
  std::filesystem::remove_all(dir);
}

// Run 1 rebinds through the menu's controls screen with keys; run 2 is a fresh process on the
// practice ground holding that key.
TEST(RebindingEndToEnd, AReboundKeyDrivesTheBikeInTheNextRideAndSurvivesARestart) {
  struct Case {
    const char* name;
    bool rebind;
    const char* held;
    bool moves;
  };
  const Case cases[] = {
      {"J after binding gas to J", true, "J", true},
      {"Up after binding gas to J", true, "Up", false},
      {"J with the defaults", false, "J", false},
      {"Up with the defaults", false, "Up", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = sl::test::tempDir("rebind");
    if (c.rebind) {
      // The menu: down shows the focus, two downs and a right reach CONTROLS, Enter opens it;
      // its first focus is GAS's key, Enter waits, J binds.
      std::ofstream(dir + "/menu.txt") << "20 keydown Down\n21 keyup Down\n"
                                          "28 keydown Down\n29 keyup Down\n36 keydown Down\n37 keyup Down\n"
                                          "52 keydown Right\n53 keyup Right\n"
                                          "60 keydown Return\n61 keyup Return\n70 keydown Return\n71 keyup Return\n"
                                          "80 keydown J\n81 keyup J\n";
      auto r = sl::test::run(sl::test::game(
          {"--headless", "--data-dir", dir, "--scene", "Main_Menu", "--input", dir + "/menu.txt", "--frames", "100"}));
      ASSERT_EQ(r.exitCode, 0) << r.err;
      auto listing = sl::test::run(sl::test::game({"--data-dir", dir, "--settings"}));
      ASSERT_NE(listing.out.find("bindKey0\tstring\tJ"), std::string::npos) << listing.out;
    }
    std::ofstream(dir + "/ride.txt") << "5 keydown " << c.held << "\n";
    auto r = sl::test::run(sl::test::game({"--headless", "--data-dir", dir, "--scene", "Practice", "--input",
                                           dir + "/ride.txt", "--frames", "200", "--dump", dir + "/tree.json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(dir + "/tree.json");
    auto doc = nlohmann::json::parse(in);
    float bodyX = 0, startX = 0;
    for (const auto& o : doc["objects"])
      if (o["path"] == "Bike/Body") bodyX = o["position"][0].get<float>();
    // Without gas the bike stays within a metre of where it was put.
    auto still = sl::test::run(sl::test::game({"--headless", "--data-dir", sl::test::tempDir("rebind_still"), "--scene",
                                               "Practice", "--frames", "200", "--dump", dir + "/still.json"}));
    ASSERT_EQ(still.exitCode, 0) << still.err;
    std::ifstream in2(dir + "/still.json");
    auto doc2 = nlohmann::json::parse(in2);
    for (const auto& o : doc2["objects"])
      if (o["path"] == "Bike/Body") startX = o["position"][0].get<float>();
    if (c.moves)
      EXPECT_GT(bodyX, startX + 10.0f) << "200 frames of gas";
    else
      EXPECT_LT(bodyX, startX + 1.0f);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace sl::game
