#include "game/state/progress.h"

#include <algorithm>
#include <climits>

#include "engine/settings/settings.h"
#include "game/state/game_constant.h"

namespace sl::game {

int saturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

int addToCounter(Settings& settings, const std::string& key, int delta) {
  const int value = saturatingAdd(settings.getInt(key, 0), delta);
  settings.setInt(key, value);
  return value;
}

int creditXp(Settings& settings, int delta) { return addToCounter(settings, "XP", delta); }

int unlockedLevels(const Settings& settings) { return std::max(1, settings.getInt(GameConstant::unlockLevelsPref, 1)); }

bool levelOpen(const Settings& settings, int levelNumber) {
  return levelNumber >= 1 && levelNumber <= unlockedLevels(settings);
}

int unlockOneMoreLevel(Settings& settings) {
  const int next = saturatingAdd(unlockedLevels(settings), 1);
  settings.setInt(GameConstant::unlockLevelsPref, next);
  return next;
}

int unlockNextLevelOnCompletion(Settings& settings) {
  const int selected = settings.getInt(GameConstant::currentLevelpref, 1);
  // A stored count of 0 or less still means level 1 is open: finishing it opens level 2.
  if (selected == unlockedLevels(settings)) return unlockOneMoreLevel(settings);
  return unlockedLevels(settings);
}

int clampLevel(int stored, int lowest, int highest) { return std::clamp(stored, lowest, std::max(lowest, highest)); }

std::string garageKey(int garageIndex) { return "unLockCar" + std::to_string(saturatingAdd(garageIndex, 1)); }

}  // namespace sl::game
