#pragma once

namespace sl {
class Engine;
struct AppOptions;
}  // namespace sl

namespace sl::game {

// Installs the game's subsystems after the engine's (their frame hooks run in this order).
void installGameSubsystems(Engine& engine);

// The start-up hook of the game: installs its subsystems and applies the command line to them.
void startGame(Engine& engine, const AppOptions& options);

}  // namespace sl::game
