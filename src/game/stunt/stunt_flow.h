#pragma once
// Small rules of the stunt level flow, kept apart from the scene so they read on their own.
namespace sl {
class Input;
}

namespace sl::game {

// The 1-based level a stored "Selected Level" plays: the stored number when it names one of
// levelCount levels, else level 1.
int playableLevel(int selected, int levelCount);

// The unlock count as the level strip shows it: at least level 1, at most every shipped level
// (the store may hold one more once the last level is done).
int shownUnlockCount(int stored, int levelCount);

// The most the store ever holds for "Levels Unlocked": the shipped levels plus one, the mark
// that the last one is done.
int storableUnlockCount(int value, int levelCount);

// Fingers on the screen this frame, not counting the mouse (which the input also reports as
// touch 0).
int fingerCount(const Input& in);

}  // namespace sl::game
