#pragma once
// The garage's preview scene (the real garage template, its showcase bikes and its stand-in
// menu), headless, with an in-memory settings store and the process-wide statics fresh.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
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

// Where the garage is met: its own preview scene, or the main menu entered through the level
// strip (the menu controller hands over and is disabled) or through a world choice (race
// path: both controllers stay enabled).
struct GarageWhere {
  const char* name;
  const char* scene;
  const char* menuType;  // the menu controller beside the garage
  const char* firstOp;   // a menu operation run before (the screen the player comes from)
  const char* openOp;    // the menu operation that opens the garage; none: open at start
  int openArg;
  const char* loading;  // the loading screen
  const char* home;     // the menu's home screen
  const char* backTo;   // where the garage's back key returns: the screen it was opened from
};

inline const GarageWhere kGaragePreview{"preview", "GaragePreview",      "GaragePreviewMenu", nullptr,          nullptr,
                                        0,         "MenuCanvas/Loading", "MenuCanvas/Home",   "MenuCanvas/Home"};
inline const GarageWhere kMainMenuStrip{
    "main_menu_level_strip", "Main_Menu",   "Menus_Script_Handler", "playButton", "PlayLevel", 1,
    "Canvas/Loading",        "Canvas/Home", "Canvas/Levels"};
inline const GarageWhere kMainMenuWorld{
    "main_menu_world_choice", "Main_Menu",   "Menus_Script_Handler", nullptr, "ForestSelect", 0,
    "Canvas/Loading",         "Canvas/Home", "Canvas/Home"};

class GarageScene {
 public:
  // Settings written before the scene loads act as a store from an earlier run.
  explicit GarageScene(const GarageWhere& where = kGaragePreview, const std::function<void(Settings&)>& before = {})
      : where(where) {
    resetGarageStatics();
    installGameSubsystems(engine);
    loadProject(engine);
    if (before) before(engine.settings());
    engine.loadSceneNow(where.scene);
    engine.runFrames(1);  // the preview opens the garage on its first frame
    if (where.openOp) {
      engine.runFrames(15);  // past the menu's opening cover
      const TypeInfo* t = ComponentRegistry::global().find(where.menuType);
      if (!t || !t->op(where.openOp)) throw std::runtime_error(std::string("no menu operation ") + where.openOp);
      if (where.firstOp) {
        t->op(where.firstOp)->call(&menu(), OpArg{});
        engine.runFrames(1);
      }
      t->op(where.openOp)->call(&menu(), OpArg{where.openArg});
      engine.runFrames(1);
    }
  }
  ~GarageScene() { resetGarageStatics(); }

  VehicleSelection& garage() { return *get<VehicleSelection>("Menu"); }
  Component& menu() {
    for (auto& c : obj("Menu").components())
      if (c->typeName() == where.menuType) return *c;
    throw std::runtime_error(std::string("no ") + where.menuType + " on Menu");
  }
  // Runs until the gameplay scene is the active one, or the time is up.
  bool reachesLevel1(double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += 0.1) {
      if (engine.activeSceneName() == "Level1") return true;
      seconds(0.1);
    }
    return engine.activeSceneName() == "Level1";
  }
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

  const GarageWhere& where;
  Engine engine;
};

}  // namespace sl::game::testing
