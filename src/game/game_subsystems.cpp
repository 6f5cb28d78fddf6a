#include "game/game_subsystems.h"

#include "engine/core/engine.h"
#include "game/services/services_hub.h"

namespace sl::game {

void installGameSubsystems(Engine& engine) { engine.install<ServicesHub>("services"); }

// The command line reaches the services through the game entry's start (game_options.cpp).
void startGame(Engine& engine, const AppOptions&) { installGameSubsystems(engine); }

}  // namespace sl::game
