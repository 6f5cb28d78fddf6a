#pragma once
// The editor's side view of the track: where it looks and how near, moved by the mouse (drag
// with the right button, wheel zooms about the pointer), the keyboard (arrows pan, + and -
// zoom) and the pad (left stick pans, triggers zoom); and what the pointer is over.
#include <cstddef>
#include <optional>

#include "game/editor/editor_model.h"

namespace sl::game::editor {

// One frame of what moves the view. Pixels have their origin at the bottom-left.
struct ViewInput {
  double seconds = 0;
  double panX = 0, panY = 0;    // keys or stick, -1..1 each
  double zoom = 0;              // keys or triggers, -1 (out) .. 1 (in)
  double dragX = 0, dragY = 0;  // pixels the view was dragged by this frame
  double wheel = 0;             // notches, + zooms in
  double pointerX = 0, pointerY = 0;
};

class EditorCamera {
 public:
  static constexpr double kNearest = 0.01;  // metres per pixel, zoomed in fully
  static constexpr double kFarthest = 2.0;  // zoomed out fully: 2.5 km across 1280 pixels
  static constexpr double kPanScreensPerSecond = 0.8;
  static constexpr double kWheelStep = 1.2;  // zoom factor per notch
  static constexpr double kPickPixels = 12;  // how near the pointer must be to take a point

  EditorCamera(int width, int height) : width_(width), height_(height) {}
  void resize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  double centerX() const { return cx_; }
  double centerY() const { return cy_; }
  double metresPerPixel() const { return mpp_; }
  void lookAt(double x, double y) {
    cx_ = x;
    cy_ = y;
  }
  void setMetresPerPixel(double m);

  void update(const ViewInput& in);
  // Shows the whole ground with a margin.
  void frame(const Draft& d);

  levels::Point2 toWorld(double px, double py) const;
  levels::Point2 toScreen(double x, double y) const;

  // The profile point under the pointer (within kPickPixels), the nearest if several.
  std::optional<std::size_t> pickPoint(const Draft& d, double px, double py) const;
  // The placed object whose foot is under the pointer (within kPickPixels along x, and the
  // pointer no lower than the ground and at most 8 m above it).
  std::optional<std::size_t> pickObject(const Draft& d, double px, double py) const;

 private:
  int width_, height_;
  double cx_ = 40, cy_ = 2, mpp_ = 0.1;
};

}  // namespace sl::game::editor
