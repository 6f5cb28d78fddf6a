#include "game/riding/drive_buttons.h"

#include "game/riding/motorcycle_controller.h"

namespace sl::game {

void pressDriveButton(Motorcycle_Controller* bike, DriveButton button, bool down) {
  if (!bike) return;
  switch (button) {
    case DriveButton::Gas: bike->accelerate = down; break;
    case DriveButton::Brake: bike->brake = down; break;
    case DriveButton::LeanBack:
      bike->left = down;
      bike->leftORright = down;
      break;
    case DriveButton::LeanForward:
      bike->right = down;
      bike->leftORright = down;
      break;
  }
}

}  // namespace sl::game
