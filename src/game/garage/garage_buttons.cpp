/*
 * Forwards garage button presses to the current VehicleSelection, each op to the method of the
 * same name. It keeps no state: target() reads the instance reference on every press, so a press
 * made while no controller exists does nothing.
 */
#include "game/garage/garage_buttons.h"

#include "engine/scene/registry.h"
#include "game/garage/vehicle_selection.h"

namespace sl::game {

SL_REGISTER_COMPONENT(GarageButtons) {
  reg.op("OnNextButton", &GarageButtons::OnNextButton)
      .op("OnBackButton", &GarageButtons::OnBackButton)
      .op("BuyButtonClicked", &GarageButtons::BuyButtonClicked)
      .op("SelectButton", &GarageButtons::SelectButton)
      .op("BackButton", &GarageButtons::BackButton)
      .op("compoentoff", &GarageButtons::compoentoff)
      .op("showRewardedAd", &GarageButtons::showRewardedAd)
      .op("onRewardedVideoAdShownEvent", &GarageButtons::onRewardedVideoAdShownEvent)
      .op("car_Rewawd", &GarageButtons::car_Rewawd)
      .op("ads", &GarageButtons::ads);
}

VehicleSelection* GarageButtons::target() { return VehicleSelection::instance.get(); }

// One name serves both classes, so VehicleSelection needs a public method of that name callable
// without arguments. A new relay also needs a header declaration and an .op entry above.
#define SL_GARAGE_RELAY(op)                      \
  void GarageButtons::op() {                     \
    if (VehicleSelection* v = target()) v->op(); \
  }
SL_GARAGE_RELAY(OnNextButton)
SL_GARAGE_RELAY(OnBackButton)
SL_GARAGE_RELAY(BuyButtonClicked)
SL_GARAGE_RELAY(SelectButton)
SL_GARAGE_RELAY(BackButton)
SL_GARAGE_RELAY(compoentoff)
SL_GARAGE_RELAY(showRewardedAd)
SL_GARAGE_RELAY(onRewardedVideoAdShownEvent)
SL_GARAGE_RELAY(car_Rewawd)
SL_GARAGE_RELAY(ads)
#undef SL_GARAGE_RELAY

}  // namespace sl::game
