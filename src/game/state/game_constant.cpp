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
  const int selected = settings.getInt(GameConstant::currentLevelpref, 1);
  // Judged on the stored value: another game on the same data folder may have unlocked it.
  settings.updateInt(GameConstant::unlockLevelsPref, 1, [selected](std::int32_t unlocked) {
    return selected == unlocked ? Settings::saturatingAdd(unlocked, 1) : unlocked;
  });
}

std::string garageKey(int garageIndex) { return "unLockCar" + std::to_string(garageIndex + 1); }

}  // namespace sl::game
