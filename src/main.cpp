// The start-up, in order: component types, then the game's start-up hook (its subsystems
// after the engine's), then the command line (the engine's options and the game's own), the
// game's start (its options handed to its services), the first scene and the frame loop.
// `--check-level FILE...` first on the line checks level files instead and starts nothing;
// `--import-level [FILE...]` imports shared levels into the data folder and `--prove-level
// NAME...` saves the editor's drafts as proven levels.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/game_components.h"
#include "game/game_subsystems.h"
#include "game/levels/check_command.h"
#include "game/levels/import_command.h"
#include "game/services/game_options.h"

namespace {
// The content folder the game would use, for the rules the check reads.
std::string contentFolder() {
  std::error_code ec;
  const auto candidates = sl::assetFolderCandidates(std::filesystem::read_symlink("/proc/self/exe", ec).string());
  for (const std::string& dir : candidates)
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "project.json", ec)) return dir;
  return candidates.empty() ? std::string("assets") : candidates.front();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--check-level")
    return sl::game::levels::checkLevelCommand(std::vector<std::string>(argv + 2, argv + argc), contentFolder(),
                                               std::cout, std::cerr);
  sl::ComponentRegistry& components = sl::ComponentRegistry::global();
  sl::registerEngineComponents(components);
  sl::game::registerGameComponents(components);
  // Importing and proving ride each level's proof on the game itself: component types first.
  if (argc >= 2 && std::string(argv[1]) == "--prove-level")
    return sl::game::levels::proveLevelCommand(std::vector<std::string>(argv + 2, argv + argc),
                                               sl::Settings::defaultDataDir(), contentFolder(), std::cout, std::cerr);
  if (argc >= 2 && std::string(argv[1]) == "--import-level")
    return sl::game::levels::importLevelCommand(std::vector<std::string>(argv + 2, argv + argc),
                                                sl::Settings::defaultDataDir(), contentFolder(), std::cout, std::cerr);
  sl::addStartupHook(&sl::game::startGame);
  sl::game::GameOptions options;
  return sl::runApp(argc, argv, sl::game::gameEntry(options));
}
