// The start-up, in order: component types, then the game's start-up hook (its subsystems
// after the engine's), then the command line, the first scene and the frame loop.
#include "engine/app/app.h"
#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/game_subsystems.h"

int main(int argc, char** argv) {
  sl::ComponentRegistry& components = sl::ComponentRegistry::global();
  sl::registerEngineComponents(components);
  sl::game::registerGameComponents(components);
  sl::addStartupHook(&sl::game::startGame);
  return sl::runApp(argc, argv);
}
