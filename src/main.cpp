// The start-up, in order: component types, then the game's start-up hook (its subsystems
// after the engine's), then the command line (the engine's options and the game's own), the
// game's start (its options handed to its services), the first scene and the frame loop.
#include "engine/app/app.h"
#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/game_subsystems.h"
#include "game/services/game_options.h"

int main(int argc, char** argv) {
  sl::ComponentRegistry& components = sl::ComponentRegistry::global();
  sl::registerEngineComponents(components);
  sl::game::registerGameComponents(components);
  sl::addStartupHook(&sl::game::startGame);
  sl::game::GameOptions options;
  return sl::runApp(argc, argv, sl::game::gameEntry(options));
}
