#pragma once
// The check of level files from the command line (`stuntline --check-level FILE...` and the
// check_level tool): one line per rule broken, "FILE: x=812.3: gap: ...", on out; files that
// cannot be read on err. Returns the exit status: 0 every file keeps the rules, 1 one breaks a
// rule, 2 a file or the rules cannot be read.
#include <ostream>
#include <string>
#include <vector>

namespace sl::game::levels {

int checkLevelFiles(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out,
                    std::ostream& err);

// The same from arguments: [--assets DIR] FILE...; defaultAssets without --assets.
int checkLevelCommand(const std::vector<std::string>& args, const std::string& defaultAssets, std::ostream& out,
                      std::ostream& err);

}  // namespace sl::game::levels
