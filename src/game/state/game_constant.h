#pragma once
// Process-wide hand-over between scenes; nothing here is persisted.
#include <string>

namespace sl::game {

struct GameConstant {
  static inline int vehicle_no = 0;
  static inline int level_no = 0;
  static inline int area = 0;
  static inline bool isHomeScreen = false;
  static inline bool isModeScreen = false;
  // A player's own level to play instead of a shipped one: its file (it goes into the first
  // level slot of the gameplay scene) and its name (records, replays and the title use it).
  // Empty: the shipped level "Selected Level" names.
  static inline std::string userLevelFile;
  static inline std::string userLevelName;
  static bool playsUserLevel() { return !userLevelFile.empty(); }

  // Settings-key names shared by several screens; fixed for the life of the process.
  static inline const std::string currentLevelpref = "Selected Level";
  static inline const std::string unlockLevelsPref = "Levels Unlocked";
  static inline const std::string ModePref = "Mode";
  static inline const std::string Deficulti = "Deficulti_Level";
  static inline const std::string Season = "Season_Level";

  // Back to the values of a fresh process (tests run many games in one process).
  static void resetForNewProcess();
};

}  // namespace sl::game
