#pragma once
// The real gameplay scene "Level1" with the real bikes and levels, headless, with real physics.
// A run starts either the way the game does (the first scene's sound manager and advertising
// service come along) or with "Level1" opened directly (neither exists).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_fixture.h"
#include "game/services/house_ads.h"
#include "game/services/mediation_settings.h"
#include "game/services/services_fixture.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "support/process.h"

namespace sl::game::testing {

inline void resetStuntStatics() {
  resetStatics();
  resetRidingStatics();
  GameplayManger::touchSeen = false;
  SoundManager_Script::_instance.reset();
}

struct StuntStart {
  std::optional<int> selectedLevel = 1;  // none: the key is absent
  int vehicle = 0;
  bool withServices = true;  // the sound manager and the advertising service of the first scene
  int levelsUnlocked = 1;
};

class StuntRun {
 public:
  explicit StuntRun(const StuntStart& s = {}) {
    resetStuntStatics();
    dir_ = sl::test::tempDir("stunt");
    engine = makeGame(dir_);
    engine->settings().setInt("RemoteConfigCheck", 1);
    engine->settings().setInt("Levels Unlocked", s.levelsUnlocked);
    if (s.selectedLevel) engine->settings().setInt("Selected Level", *s.selectedLevel);
    GameConstant::vehicle_no = s.vehicle;
    auto house = std::make_unique<HouseAdService>(0.05f, 1.0f);
    ads = house.get();
    engine->system<ServicesHub>().setAds(std::move(house));
    if (s.withServices) loadConsentScene(*engine);
    engine->loadSceneNow("Level1");
    engine->runFrames(1);
  }
  ~StuntRun() {
    engine.reset();
    resetStuntStatics();
  }

  GameplayManger& manager() {
    GameplayManger* m = GameplayManger::inst.get();
    if (!m) throw std::runtime_error("no stunt manager");
    return *m;
  }
  Motorcycle_Controller& bike() {
    Motorcycle_Controller* b = manager().activeBike();
    if (!b) throw std::runtime_error("no active bike");
    return *b;
  }
  Object* find(const std::string& path) { return engine->find(path); }
  bool shown(const std::string& path) {
    Object* o = find(path);
    return o && o->activeInHierarchy();
  }
  std::string label(const std::string& path) {
    Object* o = find(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : std::string("<no text at ") + path + ">";
  }
  // Frames of 20 ms of real time (the scene may be frozen: scaled time would hardly move).
  void seconds(double s) { engine->runFrames(static_cast<int>(std::lround(s / 0.02))); }
  void frames(int n) { engine->runFrames(n); }
  float timeScale() { return engine->time().timeScale; }
  float listener() { return engine->system<AudioSystem>().listenerVolume(); }
  Settings& settings() { return engine->settings(); }
  int interstitialRequests() {
    int n = 0;
    for (auto& r : ads->requests()) n += r.format == AdFormat::Interstitial;
    return n;
  }
  SoundManager_Script* sound() { return SoundManager_Script::get(); }
  bool channelPlays(int channel, const AssetRef& clip) {
    AudioSource* a = sound() ? sound()->channel(channel) : nullptr;
    return a && a->isPlaying() && a->clip.path == clip.path;
  }
  void key(Key k, bool down) { engine->input().raw().keys[static_cast<std::size_t>(k)] = down; }
  void pad(int b, bool down) { engine->input().raw().gamepad[static_cast<std::size_t>(b)] = down; }
  // A press held for one frame, then let go.
  void tapKey(Key k) {
    key(k, true);
    frames(1);
    key(k, false);
    frames(1);
  }
  void tapPad(int b) {
    pad(b, true);
    frames(1);
    pad(b, false);
    frames(1);
  }

  std::unique_ptr<Engine> engine;
  HouseAdService* ads = nullptr;

 private:
  std::string dir_;
};

}  // namespace sl::game::testing
