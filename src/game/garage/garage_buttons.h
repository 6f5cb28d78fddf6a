#pragma once
// The garage's controls live in the garage template while the garage controller sits on the
// menu's object in the scene that instances it; a template's events can only name objects
// inside it, so its buttons call this relay on the template's root, which passes each press
// to the garage controller (VehicleSelection::instance).
#include "engine/core/component.h"

namespace sl::game {

class VehicleSelection;

class GarageButtons : public Component {
 public:
  void OnNextButton();
  void OnBackButton();
  void BuyButtonClicked();
  void SelectButton();
  void BackButton();
  void compoentoff();
  void showRewardedAd();
  void onRewardedVideoAdShownEvent();
  void car_Rewawd();
  void ads();

 private:
  static VehicleSelection* target();
};

}  // namespace sl::game
