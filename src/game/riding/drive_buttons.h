#pragma once
// The on-screen driving buttons, press and release, as both level flows wire them to the bike.

namespace sl::game {

class Motorcycle_Controller;

enum class DriveButton { Gas, Brake, LeanBack, LeanForward };

// Sets or clears the bike's flag for the button; a lean also sets or clears `leftORright`.
// Does nothing without a bike.
void pressDriveButton(Motorcycle_Controller* bike, DriveButton button, bool down);

}  // namespace sl::game
