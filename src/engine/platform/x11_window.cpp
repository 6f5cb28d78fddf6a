#include "engine/platform/x11_window.h"

#include <SDL2/SDL_syswm.h>
// After SDL: Xlib's macros (None, Bool, Status) must not reach the engine's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace sl {

namespace {
bool x11(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
}
}  // namespace

bool hasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11(window, info)) return true;
  Display* d = info.info.x11.display;
  // A compliant window manager names its check window on the root window.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && items == 1;
  if (data) XFree(data);
  return found;
}

bool placeXWindow(SDL_Window* window, const SDL_Rect& where) {
  SDL_SysWMinfo info;
  if (!x11(window, info)) return false;
  Display* d = info.info.x11.display;
  XMoveResizeWindow(d, info.info.x11.window, where.x, where.y, static_cast<unsigned>(where.w),
                    static_cast<unsigned>(where.h));
  XRaiseWindow(d, info.info.x11.window);
  XFlush(d);
  return true;
}

}  // namespace sl
