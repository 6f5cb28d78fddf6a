#include "game/game_subsystems.h"

#include "engine/core/engine.h"
#include "game/frontend/control_bindings.h"
#include "game/services/services_hub.h"

namespace sl::game {

void installGameSubsystems(Engine& engine) { engine.install<ServicesHub>("services"); }

void startGame(Engine& engine, const AppOptions& options) {
  installGameSubsystems(engine);
  installControlBindings(engine);
  applyServicesOptions(engine, options);
}

}  // namespace sl::game
