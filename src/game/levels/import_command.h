#pragma once
// Importing shared levels from the command line (`stuntline --import-level [FILE...]`): each
// file is read within the limits and its proof ridden on the real game, headless, then saved
// among the player's levels. Without a FILE, every .stuntlevel in <data-dir>/import/ (each
// imported one is taken away from there). One line per file: on out when imported, on err
// when refused. Returns 0 every file came in, 1 one was refused, 2 a bad command line.
#include <ostream>
#include <string>
#include <vector>

namespace sl::game::levels {

// Arguments: [--data-dir DIR] [--assets DIR] [FILE...]; the defaults without the options.
int importLevelCommand(const std::vector<std::string>& args, const std::string& defaultDataDir,
                       const std::string& defaultAssets, std::ostream& out, std::ostream& err);

}  // namespace sl::game::levels
