/*
 * Carries the remote configuration address from the command line to ServicesHub. Parsing stores it
 * in GameOptions, and the start callback later copies it into the hub's configuration.
 */
#include "game/services/game_options.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "game/services/services_hub.h"

namespace sl::game {

std::vector<GameOption> gameCommandLine(GameOptions& options) {
  GameOptions* o = &options;
  return {
      {"--remote-config", "URL", "remote configuration address (http or https)",
       [o](const std::string& v) {
         if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
           throw std::invalid_argument("--remote-config expects an http:// or https:// address, found \"" + v + "\"");
         o->remoteConfigUrl = v;
       }},
  };
}

void applyGameOptions(Engine& engine, const GameOptions& options) {
  // Empty means the option was not given, and the configured address stays.
  if (!options.remoteConfigUrl.empty()) engine.system<ServicesHub>().config().remoteConfigUrl = options.remoteConfigUrl;
}

GameEntry gameEntry(GameOptions& options) {
  GameEntry entry;
  entry.options = gameCommandLine(options);
  GameOptions* o = &options;
  // The start-up hook (startGame) has installed the subsystems and applied the engine's
  // options by now.
  entry.start = [o](Engine& engine, const AppOptions&) { applyGameOptions(engine, *o); };
  return entry;
}

}  // namespace sl::game
