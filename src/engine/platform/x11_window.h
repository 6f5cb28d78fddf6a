#pragma once
// What SDL leaves to a window manager, done directly on X for a display that has none (a bare
// X server such as Xvfb, a kiosk): there a full-screen request moves nothing.
#include <SDL2/SDL.h>

namespace sl {

// Whether the window's X display runs a window manager; true where it cannot tell or the
// window is not on X.
bool hasWindowManager(SDL_Window* window);
// Moves and sizes the X window itself; false when the window is not on X.
bool placeXWindow(SDL_Window* window, const SDL_Rect& where);

}  // namespace sl
