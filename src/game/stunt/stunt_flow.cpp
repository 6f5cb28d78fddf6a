/*
 * Range rules for stored level numbers and unlock counts, and a finger count without the mouse.
 */
#include "game/stunt/stunt_flow.h"

#include <algorithm>

#include "engine/input/input.h"

namespace sl::game {

int playableLevel(int selected, int levelCount) { return selected >= 1 && selected <= levelCount ? selected : 1; }

// The inner max keeps the upper bound at 1, since clamp needs low <= high.
int shownUnlockCount(int stored, int levelCount) { return std::clamp(stored, 1, std::max(levelCount, 1)); }

int storableUnlockCount(int value, int levelCount) { return std::min(value, levelCount + 1); }

int fingerCount(const Input& in) {
  const bool mouseTouch = in.mouseButton(0) || in.mouseButtonUp(0);
  return in.touchCount() - (mouseTouch ? 1 : 0);
}

}  // namespace sl::game
