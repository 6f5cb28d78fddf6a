#include "support/gl_test_window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

namespace sl::test {
namespace {
// SDL unloads the GL and X libraries when the window goes; whatever the drivers leaked would
// then be reported from an unknown module that no suppression can name. Kept loaded, their
// names stay for the leak checker, as the game's own window does.
void pinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace

bool GlTestWindow::open(const char* title, int width, int height) {
  x_ = std::make_unique<Xvfb>("640x360x24");
  if (!x_->ok()) {
    error_ = "Xvfb did not start: " + x_->log();
    return false;
  }
  setenv("DISPLAY", x_->display().c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  video_ = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL);
  if (!window_) {
    error_ = SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error_ = SDL_GetError();
    return false;
  }
  pinLoadedLibraries();
  return true;
}

void GlTestWindow::close() {
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_ = false;
  x_.reset();
}

}  // namespace sl::test
