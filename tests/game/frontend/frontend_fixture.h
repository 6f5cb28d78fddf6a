#pragma once
// The real front-end scenes over the real assets, headless, with a settings store in a temp
// folder and the process-wide statics back to a fresh start.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../services/services_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/frontend/menus_script_handler.h"
#include "game/services/mediation_settings.h"

namespace sl::game::testing {

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    MediationSettings::userConsent = false;
    dir_ = sl::test::tempDir("frontend");
  }
  void TearDown() override {
    e_.reset();
    resetStatics();
    std::filesystem::remove_all(dir_);
  }

  // The next table case: a new process over a fresh data folder.
  void next() {
    e_.reset();
    resetStatics();
    MediationSettings::userConsent = false;
    std::filesystem::remove_all(dir_);
    dir_ = sl::test::tempDir("frontend");
    opened_.clear();
  }

  // A game whose store already holds the given keys (before any scene starts).
  Engine& game() {
    if (!e_) {
      e_ = makeGame(dir_);
      e_->system<DeviceServices>().setLauncher([this](const std::vector<std::string>& argv) {
        opened_.push_back(argv.back());
        return true;
      });
    }
    return *e_;
  }
  Settings& store() { return game().settings(); }

  // The main menu after its first frames.
  Menus_Script_Handler& menu() {
    game().loadSceneNow("Main_Menu");
    frames(3);
    auto* m = Menus_Script_Handler::msh.get();
    EXPECT_NE(m, nullptr);
    return *m;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) game().runFrame(0.02);
  }
  void seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += 0.02) game().runFrame(0.02);
  }
  // A key held for one frame, then let go.
  void tap(Key k) {
    game().input().raw().keys[static_cast<std::size_t>(k)] = true;
    frames(1);
    game().input().raw().keys[static_cast<std::size_t>(k)] = false;
    frames(1);
  }
  void padTap(int button) {
    game().input().raw().gamepad[static_cast<std::size_t>(button)] = true;
    frames(1);
    game().input().raw().gamepad[static_cast<std::size_t>(button)] = false;
    frames(1);
  }

  Object* find(const std::string& path) {
    Object* o = game().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool shown(const std::string& path) {
    Object* o = find(path);
    return o && o->activeInHierarchy();
  }
  // The click channel: stopped before an action, playing the click after one that clicks.
  AudioSource* effects() { return SoundManager_Script::get()->channel(SoundManager_Script::kEffects); }
  void silence() { effects()->stop(); }
  bool clicked() {
    return effects()->isPlaying() && effects()->clip.path == SoundManager_Script::get()->buttonClick.path;
  }

  int lockedCount(Menus_Script_Handler& m) {
    int n = 0;
    for (auto& b : m.level) n += b->transform().child(0)->activeSelf();
    return n;
  }

  std::unique_ptr<Engine> e_;
  std::string dir_;
  std::vector<std::string> opened_;
};

}  // namespace sl::game::testing
