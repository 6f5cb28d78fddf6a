#pragma once
// A GL 3.3 core window on an Xvfb of its own, for tests that draw with the real renderer
// (llvmpipe). Closing it tears down the context, the window, SDL's video and the server.
#include <memory>
#include <string>

#include "support/xvfb.h"

struct SDL_Window;

namespace sl::test {

class GlTestWindow {
 public:
  GlTestWindow() = default;
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;
  ~GlTestWindow() { close(); }

  // False with error() saying why; the caller skips first when Xvfb is not installed.
  bool open(const char* title, int width, int height);
  void close();
  bool hasContext() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<Xvfb> x_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool video_ = false;
  std::string error_;
};

}  // namespace sl::test
