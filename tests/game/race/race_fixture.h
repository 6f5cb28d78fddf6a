#pragma once
// The real gameplay scene "Level1" in race mode, headless, with real physics and the real race
// levels. A run starts the way the game does (the first scene's sound manager comes along) or
// with "Level1" opened directly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/race/level_timers.h"
#include "game/race/opponent_rider.h"
#include "game/race/race_manager.h"
#include "game/race/race_rules.h"
#include "game/race/race_scene.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_fixture.h"
#include "game/services/services_fixture.h"
#include "game/state/game_constant.h"
#include "support/process.h"

namespace sl::game::testing {

struct RaceStart {
  int mode = kModeRaceLevels;  // 1: the two-racer race, 2: the single-player race levels
  int level = 1;
  int season = 0;
  int difficulty = 1;
  int vehicle = 0;
  bool withSound = true;
  int levelsUnlocked = 1;
  int ratedByUser = 1;    // rated already: completions show the result panel, not the rate-us dialog
  bool cutScene = false;  // the level opens with its objective instead of the countdown
};

inline void resetRaceStatics() {
  resetStatics();
  resetRidingStatics();
  SoundManager_Script::_instance.reset();
  Gameplay_Script_Handler::gsh.reset();
}

class RaceRun {
 public:
  explicit RaceRun(const RaceStart& s = {}) : start(s) {
    resetRaceStatics();
    dir_ = sl::test::tempDir("race");
    engine = makeGame(dir_);
    Settings& st = engine->settings();
    st.setInt("RemoteConfigCheck", 1);
    st.setInt("Mode", s.mode);
    st.setInt("Selected Level", s.level);
    st.setInt("Season_Level", s.season);
    st.setInt("Deficulti_Level", s.difficulty);
    st.setInt("Levels Unlocked", s.levelsUnlocked);
    st.setInt("RatedByUser", s.ratedByUser);
    GameConstant::vehicle_no = s.vehicle;
    if (s.withSound) loadConsentScene(*engine);
    engine->loadSceneNow("Level1");
    if (s.cutScene) level().containsCutScene = true;
    engine->runFrames(1);
  }
  ~RaceRun() {
    engine.reset();
    resetRaceStatics();
  }

  Gameplay_Script_Handler& gsh() {
    Gameplay_Script_Handler* g = Gameplay_Script_Handler::gsh.get();
    if (!g) throw std::runtime_error("no race manager");
    return *g;
  }
  LevelViewModel_Handler& level() {
    LevelViewModel_Handler* l = gsh().returnCurrentLevelViewModel();
    if (!l) throw std::runtime_error("no race level");
    return *l;
  }
  Object* player() { return gsh().Player.get(); }
  RigidBody* playerBody() {
    Object* p = player();
    Object* b = p ? p->transform().find("Body") : nullptr;
    return b ? b->getComponent<RigidBody>() : nullptr;
  }
  OpponentRider& opponent() {
    Object* o = level().opponentPlayer.get();
    OpponentRider* r = o ? o->getComponent<OpponentRider>() : nullptr;
    if (!r) throw std::runtime_error("no opponent");
    return *r;
  }
  Object* levelChild(const std::string& name) { return level().object().transform().find(name); }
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
  // Frames of 20 ms of real time.
  void seconds(double s) { engine->runFrames(static_cast<int>(std::lround(s / 0.02))); }
  void frames(int n) { engine->runFrames(n); }
  // Through the countdown and the engine button: the controls are up and the racers go.
  void startRace() {
    seconds(3.2);
    if (!gsh().raceStarted()) gsh().StartEngine();
    frames(1);
  }
  void key(Key k, bool down) { engine->input().raw().keys[static_cast<std::size_t>(k)] = down; }
  void tapKey(Key k) {
    key(k, true);
    frames(1);
    key(k, false);
    frames(1);
  }
  // Sends a racer's tagged body through a trigger component as the physics would.
  template <class T>
  void enter(T& trigger, Object* racerBody) {
    Contact c;
    c.otherObject = racerBody;
    trigger.onTriggerEnter(c);
  }
  Object* opponentBody() { return level().opponentPlayer->transform().find("Body"); }
  Object* playerBodyObject() { return player()->transform().find("Body"); }
  Settings& settings() { return engine->settings(); }
  float timeScale() { return engine->time().timeScale; }
  float physicsStep() { return engine->time().fixedDeltaTime; }

  RaceStart start;
  std::unique_ptr<Engine> engine;

 private:
  std::string dir_;
};

}  // namespace sl::game::testing
