/*
 * Turns level files into a list of broken rules and an exit status. checkLevelCommand sorts the
 * arguments into an assets folder and file names, then checkLevelFiles loads the rule book once
 * and holds each file against it. A file that cannot be read is reported and the rest are still
 * checked.
 */
#include "game/levels/check_command.h"

#include <algorithm>
#include <cstdio>

#include "game/levels/level_file.h"
#include "game/levels/level_rules.h"

namespace sl::game::levels {

int checkLevelFiles(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out,
                    std::ostream& err) {
  RuleBook rules;
  try {
    rules = RuleBook::load(assetsDir + "/levels/rules.json");
  } catch (const RulesError& e) {
    err << e.what() << "\n";
    // Without rules no file can be judged, so the run ends here before opening one.
    return 2;
  }
  int status = 0;
  for (const std::string& f : files) {
    try {
      const LevelData level = readLevelFile(f, rules, assetsDir);
      for (const RuleBreak& b : checkLevel(level, rules)) {
        char x[32];
        std::snprintf(x, sizeof x, "%.1f", b.x);
        out << f << ": x=" << x << ": " << ruleName(b.rule) << ": " << b.message << "\n";
        // The status only climbs: a broken rule raises 0 to 1, but cannot bring back to 1 what an
        // unreadable file has set to 2.
        status = std::max(status, 1);
      }
    } catch (const LevelFileError& e) {
      err << e.what() << "\n";
      status = 2;
    }
  }
  return status;
}

int checkLevelCommand(const std::vector<std::string>& args, const std::string& defaultAssets, std::ostream& out,
                      std::ostream& err) {
  std::string assets = defaultAssets;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // As the last word, --assets has no folder after it and falls through to the option error
    // below.
    if (args[i] == "--assets" && i + 1 < args.size()) {
      assets = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "unknown option " << args[i] << "; usage: --check-level [--assets DIR] LEVEL.json...\n";
      return 2;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty()) {
    err << "usage: --check-level [--assets DIR] LEVEL.json...\n";
    return 2;
  }
  return checkLevelFiles(files, assets, out, err);
}

}  // namespace sl::game::levels
