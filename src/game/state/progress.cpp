#include "game/state/progress.h"

#include <algorithm>

#include "engine/settings/settings.h"
#include "game/state/game_constant.h"

namespace sl::game {

int saturatingAdd(int a, int b) { return Settings::saturatingAdd(a, b); }

// Counters change in one transaction against the stored value (Settings::addInt/updateInt), so
// a second game on the same data folder cannot overwrite what this one added.
int addToCounter(Settings& settings, const std::string& key, int delta) { return settings.addInt(key, delta); }

int creditXp(Settings& settings, int delta) { return addToCounter(settings, "XP", delta); }

int unlockedLevels(const Settings& settings) { return std::max(1, settings.getInt(GameConstant::unlockLevelsPref, 1)); }

bool levelOpen(const Settings& settings, int levelNumber) {
  return levelNumber >= 1 && levelNumber <= unlockedLevels(settings);
}

int unlockOneMoreLevel(Settings& settings, int mostStored) {
  return settings.updateInt(GameConstant::unlockLevelsPref, 1, [mostStored](int unlocked) {
    const int next = saturatingAdd(std::max(1, unlocked), 1);
    return std::min(next, mostStored);
  });
}

int unlockNextLevelOnCompletion(Settings& settings) {
  const int selected = settings.getInt(GameConstant::currentLevelpref, 1);
  // Judged on the stored value: another game on the same data folder may have unlocked it. A
  // stored count of 0 or less still means level 1 is open: finishing it opens level 2.
  return std::max(1, settings.updateInt(GameConstant::unlockLevelsPref, 1, [selected](int unlocked) {
    const int open = std::max(1, unlocked);
    return selected == open ? saturatingAdd(open, 1) : unlocked;
  }));
}

int clampLevel(int stored, int lowest, int highest) { return std::clamp(stored, lowest, std::max(lowest, highest)); }

std::string garageKey(int garageIndex) { return "unLockCar" + std::to_string(saturatingAdd(garageIndex, 1)); }

}  // namespace sl::game
