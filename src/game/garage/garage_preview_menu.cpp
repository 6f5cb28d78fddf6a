/*
 * Switches a preview scene between its home screen, the garage and a loading screen. Opening the
 * garage enables the VehicleSelection on the same object and then activates the two garage
 * objects; starting play shows the loading screen and loads the level from a routine after
 * loadSeconds. Object references left unset are skipped.
 */
#include "game/garage/garage_preview_menu.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "game/audio/sound_manager_script.h"
#include "game/garage/vehicle_selection.h"

namespace sl::game {

SL_REGISTER_COMPONENT(GaragePreviewMenu) {
  reg.field("loadingScreenObject", &GaragePreviewMenu::loadingScreenObject)
      .field("main_menu_screen", &GaragePreviewMenu::main_menu_screen)
      .field("vehicleSelection", &GaragePreviewMenu::vehicleSelection)
      .field("garage", &GaragePreviewMenu::garage)
      .field("loadSeconds", &GaragePreviewMenu::loadSeconds)
      .field("openOnStart", &GaragePreviewMenu::openOnStart)
      .op("GamePlaySceneLoad", &GaragePreviewMenu::GamePlaySceneLoad)
      .op("openGarage", &GaragePreviewMenu::openGarage);
}

void GaragePreviewMenu::onFirstFrame() {
  // Takes the same steps as openGarage(), but without the click sound and without touching
  // main_menu_screen.
  if (openOnStart) {
    if (auto* v = object().getComponent<VehicleSelection>()) v->setEnabled(true);
    if (vehicleSelection) vehicleSelection->setActive(true);
    if (garage) garage->setActive(true);
  } else if (main_menu_screen) {
    main_menu_screen->setActive(true);
  }
}

void GaragePreviewMenu::GamePlaySceneLoad() {
  // Repeated presses during the wait must not start a second load. loading_ is never cleared, so
  // one request is all this component accepts.
  if (loading_) return;
  loading_ = true;
  if (loadingScreenObject) loadingScreenObject->setActive(true);
  startRoutine(loadLater());
}

Routine GaragePreviewMenu::loadLater() {
  co_await waitSeconds(loadSeconds);
  engine().loadScene("Level1");
}

void GaragePreviewMenu::openGarage() {
  if (auto* sound = SoundManager_Script::get()) sound->buttonClickSound();
  if (auto* v = object().getComponent<VehicleSelection>()) v->setEnabled(true);
  if (vehicleSelection) vehicleSelection->setActive(true);
  if (garage) garage->setActive(true);
  if (main_menu_screen) main_menu_screen->setActive(false);
}

}  // namespace sl::game
