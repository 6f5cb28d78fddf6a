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

// The game as the program runs it: its options and its start-up (the services' part).
GameEntry gameEntry(GameOptions& options);

}  // namespace sl::game
