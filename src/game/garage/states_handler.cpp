/*
 * Exposes the four stat-bar targets to content by name; VehicleSelection::CheckCar() reads them
 * for the bike on view.
 */
#include "game/garage/states_handler.h"

#include "engine/scene/registry.h"

namespace sl::game {

SL_REGISTER_COMPONENT(StatesHandler) {
  reg.field("sterngth", &StatesHandler::sterngth)
      .field("speed", &StatesHandler::speed)
      .field("handling", &StatesHandler::handling)
      .field("accelaration", &StatesHandler::accelaration);
}

}  // namespace sl::game
