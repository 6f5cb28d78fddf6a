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
