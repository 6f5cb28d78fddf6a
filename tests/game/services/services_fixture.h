#pragma once
// A game engine over the real assets and a settings store in a temp folder, with the
// process-wide statics of the services back to a fresh start.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "game/frontend/scene_link.h"
#include "game/game_subsystems.h"
#include "game/services/ads_plugin.h"
#include "game/services/services_hub.h"
#include "game/state/game_constant.h"
#include "support/process.h"

namespace sl::game::testing {

inline std::unique_ptr<Engine> makeGame(const std::string& dataDir) {
  auto e = std::make_unique<Engine>(EngineOptions{});
  installGameSubsystems(*e);
  loadProject(*e);
  e->setSettings(Settings::open(dataDir));
  return e;
}

// The first scene of the build, held there: its hand-over to the start screen would unload
// what a test puts beside it, and is the start screen's own test.
inline void loadConsentScene(Engine& e) {
  e.loadSceneNow(e.buildList().front());
  for (Object* r : e.roots())
    if (r->getComponent<SceneLink>()) r->setActive(false);
}

inline void resetStatics() {
  AdsPlugin::resetForNewProcess();
  GameConstant::resetForNewProcess();
  log::clear();
}

inline bool logged(const std::string& text) {
  for (auto& l : log::recent(2000))
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

inline int countLogged(const std::string& text) {
  int n = 0;
  for (auto& l : log::recent(2000))
    if (l.text == text) ++n;
  return n;
}

// Frames of 20 ms (with real sleeps, so worker threads get their turn) until done() or about
// 4 s have passed.
template <class Done>
bool runFramesUntil(Engine& e, Done done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    e.runFrame(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace sl::game::testing
