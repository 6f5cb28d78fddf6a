// Checks level files against the design rules (docs/level-format.md): prints each rule a
// level breaks, "file: x=...: rule: what", and exits 0 when every file keeps them all, 1 when
// one breaks a rule, 2 when a file or the rules cannot be read. The level generator runs it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/levels/level_file.h"
#include "game/levels/level_rules.h"

int main(int argc, char** argv) {
  using namespace sl::game::levels;
  std::string assets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
      assets = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || argv[i][0] == '-') {
      std::fprintf(stderr, "usage: check_level [--assets DIR] LEVEL.json...\n");
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: check_level [--assets DIR] LEVEL.json...\n");
    return 2;
  }
  RuleBook rules;
  try {
    rules = RuleBook::load(assets + "/levels/rules.json");
  } catch (const RulesError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  int status = 0;
  for (const std::string& f : files) {
    try {
      const LevelData level = readLevelFile(f, rules, assets);
      for (const RuleBreak& b : checkLevel(level, rules)) {
        std::printf("%s: x=%.1f: %s: %s\n", f.c_str(), b.x, ruleName(b.rule), b.message.c_str());
        status = std::max(status, 1);
      }
    } catch (const LevelFileError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 2;
    }
  }
  return status;
}
