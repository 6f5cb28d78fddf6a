// Checks level files against the design rules (docs/level-format.md); the level generator
// runs it on every level it writes. The same check as `stuntline --check-level`.
#include <iostream>
#include <string>
#include <vector>

#include "game/levels/check_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return sl::game::levels::checkLevelCommand(args, std::string(STUNTLINE_SOURCE_DIR) + "/assets", std::cout, std::cerr);
}
