/*
 * Clears the values handed between scenes; the constant settings-key names stay untouched.
 */
#include "game/state/game_constant.h"

namespace sl::game {

void GameConstant::resetForNewProcess() {
  vehicle_no = 0;
  level_no = 0;
  area = 0;
  isHomeScreen = false;
  isModeScreen = false;
  userLevelFile.clear();
  userLevelName.clear();
}

}  // namespace sl::game
