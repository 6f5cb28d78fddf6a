#pragma once
// An X server of our own for tests of the real window. It picks a free display itself
// (-displayfd takes the first free number atomically and reports it) and is stopped, with its
// socket and lock file, when the object goes.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "support/process.h"

namespace sl::test {

class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "1280x720x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  std::string log() const { return server_ ? server_->errSoFar() : "Xvfb is not installed"; }
  // Whether the machine has Xvfb at all (scripts/setup.sh installs it).
  static bool installed();

 private:
  std::string display_;
  std::unique_ptr<Child> server_;
};

// A screenshot pixel, y counted from the top.
struct Rgb {
  int r, g, b;
};

// The pixel at x, y from the top-left, as in the picture.
inline Rgb at(const Image& img, int x, int y) {
  const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2]};
}
inline bool closeTo(Rgb a, Rgb b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace sl::test
