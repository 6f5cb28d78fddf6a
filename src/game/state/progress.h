#pragma once
#include <string>

namespace sl {
class Settings;
}

namespace sl::game {

// Completing the level being played unlocks the next one when it was the highest unlocked.
void unlockNextLevelOnCompletion(Settings& settings);

// "unLockCar" followed by garage index + 1 ("unLockCar1" for index 0).
std::string garageKey(int garageIndex);

}  // namespace sl::game
