/*
 * Resets the shared game selections, advances the unlocked level and builds the settings keys of
 * garage cars.
 */
#include "game/state/game_constant.h"

#include "engine/settings/settings.h"
#include "game/state/progress.h"

namespace sl::game {

void GameConstant::resetForNewProcess() {
  vehicle_no = 0;
  level_no = 0;
  area = 0;
  isHomeScreen = false;
  isModeScreen = false;
}

void unlockNextLevelOnCompletion(Settings& settings) {
  int selected = settings.getInt(GameConstant::currentLevelpref, 1);
  int unlocked = settings.getInt(GameConstant::unlockLevelsPref, 1);
  // Only finishing the newest level unlocks another: 3 of 3 gives 4, while replaying 2 changes
  // nothing.
  if (selected == unlocked)
    settings.setInt(GameConstant::unlockLevelsPref, settings.getInt(GameConstant::unlockLevelsPref, 1) + 1);
}

// Keys count from 1, so index 0 gives "unLockCar1".
std::string garageKey(int garageIndex) { return "unLockCar" + std::to_string(garageIndex + 1); }

}  // namespace sl::game
