#pragma once
// Reading and writing a stunt level file (docs/level-format.md). The reader takes shipped
// levels, levels saved by the editor and files from anywhere else alike, and refuses what a
// level does not hold: it names the file and the fault, within written limits on size,
// points and objects, so a damaged or hostile file costs neither a crash nor runaway memory.
#include <cstddef>
#include <stdexcept>
#include <string>

#include "game/levels/level_data.h"
#include "game/levels/level_rules.h"

namespace sl::game::levels {

// The limits, as docs/level-format.md writes them down.
inline constexpr std::size_t kMaxLevelBytes = 4u << 20;  // 4 MiB
inline constexpr std::size_t kMaxGroundPoints = 20000;
inline constexpr std::size_t kMaxLevelObjects = 2000;  // children of the root
inline constexpr std::size_t kMaxCheckpoints = 64;
inline constexpr double kMaxTrackX = 50000;  // metres either side of the origin
inline constexpr double kMaxHeight = 5000;   // metres up or down, and along z
inline constexpr std::size_t kMaxNameLength = 64;
inline constexpr int kMaxLevelNesting = 12;
inline constexpr long long kMaxMedalCentis = 24LL * 3600 * 100;  // a day of riding

class LevelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses level text; `name` is what messages call the file. Templates must be the table's
// obstacles and scenery, the finish line, the world's props and its world. With assetsDir
// given, each template must also exist there.
LevelData parseLevel(const std::string& text, const std::string& name, const RuleBook& rules,
                     const std::string& assetsDir = "");
// The text of a file that may be a level: a regular file no larger than the limit, read once.
std::string readLevelText(const std::string& path);
// Reads a file: readLevelText, then parseLevel.
LevelData readLevelFile(const std::string& path, const RuleBook& rules, const std::string& assetsDir = "");

// The level file the game plays, its root object named rootName ("Level_03", "Level_User").
// The text always parses back to the same LevelData.
std::string writeLevel(const LevelData& level, const std::string& rootName, const RuleBook& rules);

}  // namespace sl::game::levels
