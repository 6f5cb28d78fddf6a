#pragma once
// The garage's preview scene (the real garage template, its showcase bikes and its stand-in
// menu), headless, with an in-memory settings store and the process-wide statics fresh.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/game_subsystems.h"
#include "game/garage/garage_preview_menu.h"
#include "game/garage/object_rotator.h"
#include "game/garage/vehicle_selection.h"
#include "game/services/ads_plugin.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"

namespace sl::game::testing {

inline void resetGarageStatics() {
  VehicleSelection::resetForNewProcess();
  AdsPlugin::resetForNewProcess();
  GameConstant::resetForNewProcess();
}

class GarageScene {
 public:
  // Settings written before the scene loads act as a store from an earlier run.
  explicit GarageScene(const std::function<void(Settings&)>& before = {}) {
    resetGarageStatics();
    installGameSubsystems(engine);
    loadProject(engine);
    if (before) before(engine.settings());
    engine.loadSceneNow("GaragePreview");
    engine.runFrames(1);  // the first frame opens the garage
  }
  ~GarageScene() { resetGarageStatics(); }

  VehicleSelection& garage() { return *get<VehicleSelection>("Menu"); }
  GaragePreviewMenu& menu() { return *get<GaragePreviewMenu>("Menu"); }
  Object& obj(const std::string& path) {
    Object* o = engine.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool shown(const std::string& path) { return obj(path).activeInHierarchy(); }
  std::string text(const std::string& path) { return get<Text>(path)->text; }
  Settings& settings() { return engine.settings(); }
  int xp() { return settings().getInt("XP", 0); }
  bool ownedKey(int index) { return settings().getInt(garageKey(index), 0) == 1; }
  void seconds(double s) { engine.runFor(s); }
  void frames(int n) { engine.runFrames(n); }
  void key(Key k) {  // one press and release, a frame each
    engine.input().raw().keys[static_cast<std::size_t>(k)] = true;
    frames(1);
    engine.input().raw().keys[static_cast<std::size_t>(k)] = false;
    frames(1);
  }
  void pad(int button) {
    engine.input().raw().gamepad[static_cast<std::size_t>(button)] = true;
    frames(1);
    engine.input().raw().gamepad[static_cast<std::size_t>(button)] = false;
    frames(1);
  }
  void mouse(bool down, float x, float y) {
    engine.input().raw().pointerX = x;
    engine.input().raw().pointerY = y;
    engine.input().raw().mouse[0] = down;
    frames(1);
  }
  template <class T>
  T* get(const std::string& path) {
    T* c = obj(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return c;
  }

  static constexpr const char* kHud = "Garage/Showcase/Hud";
  static std::string hud(const std::string& rest) { return std::string(kHud) + "/" + rest; }

  Engine engine;
};

}  // namespace sl::game::testing
