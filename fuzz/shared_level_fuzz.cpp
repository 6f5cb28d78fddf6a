// The shared level reader on arbitrary bytes, with the shipped rules and content: it either
// reads a level and its proof or throws LevelFileError; any other exception, a crash, a
// sanitizer report or a run out of memory is a finding. What it reads must write back and read
// again the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/levels/user_levels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sl::game::levels;
  static const std::string assets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  static const RuleBook rules = RuleBook::load(assets + "/levels/rules.json");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SharedLevel shared;
  try {
    shared = parseShared(bytes, "fuzz", rules, assets);
  } catch (const LevelFileError&) {
    return 0;
  }
  const SharedLevel again = parseShared(writeShared(shared, rules), "again", rules, assets);
  if (again.name != shared.name || again.level != shared.level || again.proof != shared.proof) std::abort();
  return 0;
}
