#pragma once
// The player's counters and the level unlock, one rule for every screen that touches them.
#include <climits>
#include <string>

namespace sl {
class Settings;
}

namespace sl::game {

// a + b held at the ends of the 32-bit range instead of wrapping round.
int saturatingAdd(int a, int b);

// Adds `delta` (negative takes away) to the stored counter `key` (missing reads as 0),
// saturating at the ends of the range; returns the value stored.
int addToCounter(Settings& settings, const std::string& key, int delta);

// XP credit and debit: every reward, race result and purchase goes through here.
int creditXp(Settings& settings, int delta);

// The highest unlocked level as the menus and managers use it: at least 1, whatever the
// store holds, so level 1 is always open.
int unlockedLevels(const Settings& settings);
bool levelOpen(const Settings& settings, int levelNumber);

// One more level open (the level strip's rewarded video), saturating and never past `mostStored`
// (the strip passes the shipped levels + 1); returns the new count.
int unlockOneMoreLevel(Settings& settings, int mostStored = INT_MAX);

// Completing the level being played unlocks the next one when it was the highest unlocked.
// Returns the count of unlocked levels afterwards.
int unlockNextLevelOnCompletion(Settings& settings);

// A level number read from the store, held to [lowest, highest] (the store may hold anything).
int clampLevel(int stored, int lowest, int highest);

// "unLockCar" followed by garage index + 1 ("unLockCar1" for index 0).
std::string garageKey(int garageIndex);

}  // namespace sl::game
