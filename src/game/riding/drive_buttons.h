#pragma once
// The on-screen driving buttons, press and release, as both level flows wire them to the bike.

namespace sl {
class Input;
}

namespace sl::game {

class Motorcycle_Controller;

// A finger has touched the screen since the game started. On a desktop the riding buttons
// stay hidden (they would cover the lower corners of the track) until then; a touch shows them
// in every level and race from that moment.
inline bool touchSeen = false;
// Notes a finger on the screen (the mouse's stand-in touch does not count); true on the frame
// that first sets touchSeen.
bool noteTouch(const Input& in);

enum class DriveButton { Gas, Brake, LeanBack, LeanForward };

// Sets or clears the bike's flag for the button; a lean also sets or clears `leftORright`.
// Does nothing without a bike.
void pressDriveButton(Motorcycle_Controller* bike, DriveButton button, bool down);

}  // namespace sl::game
