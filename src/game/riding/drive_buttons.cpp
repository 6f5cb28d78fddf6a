/*
 * Turns touch input into shared state: a one-way `touchSeen` latch, and the bike's control flags,
 * held from press to release.
 */
#include "game/riding/drive_buttons.h"

#include "engine/input/input.h"
#include "game/riding/motorcycle_controller.h"

namespace sl::game {

bool noteTouch(const Input& in) {
  if (touchSeen) return false;
  const bool mouseTouch = in.mouseButton(0) || in.mouseButtonUp(0);
  // With the mouse down, a count of 1 leaves 0; a finger besides makes it 2 and leaves 1.
  if (in.touchCount() - (mouseTouch ? 1 : 0) <= 0) return false;
  touchSeen = true;
  return true;
}

void pressDriveButton(Motorcycle_Controller* bike, DriveButton button, bool down) {
  if (!bike) return;
  switch (button) {
    case DriveButton::Gas: bike->accelerate = down; break;
    case DriveButton::Brake: bike->brake = down; break;
    case DriveButton::LeanBack:
      bike->left = down;
      // The bike's `lean` does nothing unless this is set too.
      bike->leftORright = down;
      break;
    case DriveButton::LeanForward:
      bike->right = down;
      bike->leftORright = down;
      break;
  }
}

}  // namespace sl::game
