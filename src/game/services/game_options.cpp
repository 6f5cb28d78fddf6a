#include "game/services/game_options.h"

#include <stdexcept>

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

GameEntry gameEntry(GameOptions& options) {
  GameEntry entry;
  entry.options = gameCommandLine(options);
  GameOptions* o = &options;
  entry.start = [o](Engine& engine, const AppOptions& app) { applyServicesOptions(engine, app, *o); };
  return entry;
}

}  // namespace sl::game
