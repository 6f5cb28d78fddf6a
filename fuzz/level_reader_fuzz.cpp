// The level file reader on arbitrary bytes, with the shipped rules and content: it either reads
// a level or throws LevelFileError; any other exception, a crash, a sanitizer report or a run
// out of memory is a finding. What it reads must write back and read again the same, and the
// rules must run on it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/levels/level_file.h"
#include "game/levels/level_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sl::game::levels;
  static const std::string assets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  static const RuleBook rules = RuleBook::load(assets + "/levels/rules.json");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  LevelData level;
  try {
    level = parseLevel(bytes, "fuzz", rules, assets);
  } catch (const LevelFileError&) {
    return 0;
  }
  if (parseLevel(writeLevel(level, "Level_User", rules), "again", rules, assets) != level) std::abort();
  (void)checkLevel(level, rules);
  return 0;
}
