#pragma once
// A small menu controller for the garage's own preview scene: it hands the screen to the
// garage and back and shows the loading screen before "Level1", the way the main menu does,
// so the garage can be seen and played on its own.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/garage/garage_host.h"

namespace sl::game {

class GaragePreviewMenu : public Component, public GarageHost {
 public:
  Ref<Object> loadingScreenObject;
  Ref<Object> main_menu_screen;
  Ref<Object> vehicleSelection;
  Ref<Object> garage;
  float loadSeconds = 2.0f;  // scaled time the loading screen shows before "Level1" loads
  bool openOnStart = false;  // open the garage on the first frame, else show the home screen

  void onFirstFrame() override;

  void GamePlaySceneLoad() override;
  Object* garageScreen() const override { return vehicleSelection.get(); }
  Object* garagePanel() const override { return garage.get(); }
  // Opens the garage from the stand-in home screen (both controllers stay enabled).
  void openGarage();
  bool loading() const { return loading_; }

 private:
  Routine loadLater();
  bool loading_ = false;
};

}  // namespace sl::game
