#pragma once
// The command-line options only the game reads, and the game's start-up that hands them to
// its services. The engine routes these options but keeps none of their values.
#include <string>
#include <vector>

#include "engine/app/app.h"

namespace sl::game {

struct GameOptions {
  std::string remoteConfigUrl;  // --remote-config URL: overrides the build settings' address
};

// The game's option table; each handler writes into options, which must outlive parsing.
std::vector<GameOption> gameCommandLine(GameOptions& options);

// Hands the game's options to its services: a remote address given replaces the build's.
void applyGameOptions(Engine& engine, const GameOptions& options);

// The game's part of the command line as the program runs it: the option table and a start
// that hands the values to the services (after the start-up hooks).
GameEntry gameEntry(GameOptions& options);

}  // namespace sl::game
