// The controls screen on the real menu scene, and rebinding end to end through the real
// binary: a rebound key drives the bike in the next ride, and the binding outlives a restart.
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/settings/settings.h"
#include "frontend_fixture.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/controls_rebind.h"
#include "game/game_subsystems.h"
#include "game/riding/motorcycle_controller.h"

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

TEST_F(Controls, KeysTheGameKeepsAreRefusedAndTheScreenWaitsForAnother) {
  struct Case {
    const char* name;
    int action;
    bool pad;
    Key key;  // None: a pad button
    int button;
    const char* says;  // in the warning line; empty: the binding is taken
  };
  const Case cases[] = {
      {"gas on P", ControlBindings::kGas, false, Key::P, -1, "P pauses the game"},
      {"gas on R", ControlBindings::kGas, false, Key::R, -1, "R restarts the level"},
      {"brake on C", ControlBindings::kBrake, false, Key::C, -1, "C respawns"},
      {"lean back on F3", ControlBindings::kLeanBack, false, Key::F3, -1, "F3 shows the frame rate"},
      {"lean forward on F4", ControlBindings::kLeanForward, false, Key::F4, -1, "F4 shows the log"},
      {"respawn on F11", ControlBindings::kRespawn, false, Key::F11, -1, "F11 switches full screen"},
      {"gas on F12", ControlBindings::kGas, false, Key::F12, -1, "F12 takes a screenshot"},
      {"respawn on R", ControlBindings::kRespawn, false, Key::R, -1, "R restarts"},
      {"gas on the pad's start", ControlBindings::kGas, true, Key::None, 6, "START pauses the game"},
      {"brake on the pad's back", ControlBindings::kBrake, true, Key::None, 4, "BACK restarts the level"},
      // C is RESPAWN's own key: it may have it back.
      {"respawn on C", ControlBindings::kRespawn, false, Key::C, -1, ""},
  };
  Menus_Script_Handler& m = menu();
  seconds(0.2);
  m.controlsDialog(true);
  frames(2);
  auto* rebind = find("Canvas/ControlsDialog")->getComponent<ControlsRebind>();
  ASSERT_NE(rebind, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Respawn away from C first, so that giving it C back is a change.
    rebind->listenKey(ControlBindings::kRespawn);
    frames(1);
    tap(Key::K);
    const ControlBindings before = ControlBindings::load(store());
    ASSERT_EQ(before.keys[ControlBindings::kRespawn], Key::K);
    if (c.pad)
      rebind->listenPad(c.action);
    else
      rebind->listenKey(c.action);
    frames(1);
    if (c.pad)
      padTap(c.button);
    else
      tap(c.key);
    const ControlBindings after = ControlBindings::load(store());
    const std::string warning = find("Canvas/ControlsDialog/Card/Warning")->getComponent<Text>()->text;
    EXPECT_TRUE(shown("Canvas/ControlsDialog")) << "the screen stays";
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
    if (*c.says) {
      EXPECT_EQ(rebind->listeningAction(), c.action) << "still waiting for another key";
      EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
      EXPECT_EQ(after.keys, before.keys);
      EXPECT_EQ(after.pad, before.pad);
      // Another key is then taken as usual.
      if (c.pad)
        padTap(0);
      else
        tap(Key::J);
      EXPECT_EQ(rebind->listeningAction(), -1);
      const ControlBindings taken = ControlBindings::load(store());
      if (c.pad)
        EXPECT_EQ(taken.pad[static_cast<std::size_t>(c.action)], 0);
      else
        EXPECT_EQ(taken.keys[static_cast<std::size_t>(c.action)], Key::J);
    } else {
      EXPECT_EQ(rebind->listeningAction(), -1);
      EXPECT_EQ(after.keys[static_cast<std::size_t>(c.action)], c.key);
    }
    find("Canvas/ControlsDialog/Card/Defaults")->getComponent<Button>()->click();
  }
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

TEST(ControlBindingsStore, StoredBindingsOnTheGamesOwnKeysKeepTheDefaults) {
  // Written by hand or by an older game: riding must not pause or restart at every press.
  struct Case {
    int action;
    const char* key;
    int pad;
    bool kept;
  };
  const Case cases[] = {
      {ControlBindings::kGas, "P", 6, false},        {ControlBindings::kBrake, "R", 4, false},
      {ControlBindings::kLeanBack, "F12", 6, false}, {ControlBindings::kLeanForward, "C", 4, false},
      {ControlBindings::kRespawn, "C", 0, true},     {ControlBindings::kGas, "J", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ControlBindings::kNames[static_cast<std::size_t>(c.action)]) + " on " + c.key);
    auto s = Settings::inMemory();
    s->setString(ControlBindings::keyKey(c.action), c.key);
    s->setInt(ControlBindings::padKey(c.action), c.pad);
    const auto i = static_cast<std::size_t>(c.action);
    ControlBindings b = ControlBindings::load(*s);
    EXPECT_EQ(b.keys[i], c.kept ? keyFromName(c.key) : ControlBindings::kCanonicalKeys[i]);
    EXPECT_EQ(b.pad[i], c.kept ? c.pad : ControlBindings::kCanonicalPad[i]);
  }
}

// Every pad button a binding can name, A (0) included, comes back from the store as saved, for
// every action; and so does every key the rebinding accepts, in a store reopened from disk. (The
// game's own keys and buttons are refused at load: the test above.)
TEST(ControlBindingsStore, EveryPadButtonAndKeySurvivesASaveAndAReload) {
  const std::string dir = sl::test::tempDir("bindings");
  for (int button = 0; button < kMaxGamepadButtons; ++button) {
    for (int a = 0; a < ControlBindings::kActionCount; ++a) {
      const Key key = static_cast<Key>(static_cast<int>(Key::A) + (button % 26));
      if (reservedPadUse(button, a) || reservedKeyUse(key, a)) continue;
      SCOPED_TRACE("button " + std::to_string(button) + " for " + ControlBindings::kNames[static_cast<std::size_t>(a)]);
      ControlBindings b;
      b.pad[static_cast<std::size_t>(a)] = button;
      b.keys[static_cast<std::size_t>(a)] = key;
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

// In process, with the bindings installed as the game installs them: the bound key stands for
// gas only while a bike is out. The source remembers the bike it found, so hiding, destroying
// and bringing in another bike must each be noticed in the very frame they happen.
TEST(RemapWhileRiding, TheBoundKeyStandsForGasOnlyWhileABikeIsOut) {
  Motorcycle_Controller::resetForNewProcess();
  {
    Engine e;
    installGameSubsystems(e);
    installControlBindings(e);
    loadProject(e);
    ControlBindings b;
    b.keys[ControlBindings::kGas] = Key::J;
    b.save(e.settings());
    e.loadSceneNow("Practice");
    e.runFrames(2);
    Object* bike = e.find("Bike");
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(bike->getComponent<Motorcycle_Controller>(), nullptr);
    e.input().raw().keys[static_cast<std::size_t>(Key::J)] = true;

    struct Step {
      const char* what;
      std::function<void()> act;
      bool gas;
    };
    Object* second = nullptr;
    const Step steps[] = {
        {"riding", [] {}, true},
        {"the bike hidden", [&] { bike->setActive(false); }, false},
        {"the bike out again", [&] { bike->setActive(true); }, true},
        {"its parent hidden",
         [&] {
           Object* holder = e.createObject("Holder");
           bike->transform().setParent(holder);
           holder->setActive(false);
         },
         false},
        {"another bike made",
         [&] {
           second = e.createObject("Second");
           second->addComponent<Motorcycle_Controller>();
         },
         true},
        {"that one destroyed", [&] { second->destroy(); }, false},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      s.act();
      e.runFrame(0.02);
      EXPECT_EQ(e.input().key(Key::Up), s.gas) << "J held throughout";
    }
  }
  Motorcycle_Controller::resetForNewProcess();
}

}  // namespace
}  // namespace sl::game
