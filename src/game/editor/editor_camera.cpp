/*
 * Keeps the view as a centre in metres and a scale in metres per pixel, and converts between
 * pixels and the track with these two. update() applies zoom, then pan and drag, then holds the
 * centre within the level's limits; the pick methods use the same conversions, so they must run on
 * the camera the player sees.
 */
#include "game/editor/editor_camera.h"

#include <algorithm>
#include <cmath>

namespace sl::game::editor {

void EditorCamera::setMetresPerPixel(double m) {
  // NaN or infinity leaves the old scale, as std::clamp would let NaN through.
  if (std::isfinite(m)) mpp_ = std::clamp(m, kNearest, kFarthest);
}

void EditorCamera::update(const ViewInput& in) {
  // Zooming about the pointer keeps the ground under it where it is.
  const levels::Point2 anchor = toWorld(in.pointerX, in.pointerY);
  // From 0.1 m per pixel, one notch in gives 0.1 / 1.2 = 0.083, and a full zoom key held for a
  // second gives 0.1 / 4 = 0.025.
  double factor = std::pow(kWheelStep, -in.wheel) * std::pow(4.0, -std::clamp(in.zoom, -1.0, 1.0) * in.seconds);
  if (!std::isfinite(factor)) factor = 1;
  const double before = mpp_;
  setMetresPerPixel(mpp_ * factor);
  // Compared after clamping: at the zoom limit the wheel must not shift the view. Keys and
  // triggers zoom about the centre instead.
  if (in.wheel != 0 && mpp_ != before) {
    cx_ = anchor.x - (in.pointerX - width_ / 2.0) * mpp_;
    cy_ = anchor.y - (in.pointerY - height_ / 2.0) * mpp_;
  }
  // Keys and the stick cross the screen at a fixed pace at any zoom; a drag moves the ground
  // with the pointer.
  const double pace = kPanScreensPerSecond * width_ * mpp_ * in.seconds;
  cx_ += std::clamp(in.panX, -1.0, 1.0) * pace - in.dragX * mpp_;
  cy_ += std::clamp(in.panY, -1.0, 1.0) * pace - in.dragY * mpp_;
  cx_ = std::clamp(cx_, -levels::kMaxTrackX, levels::kMaxTrackX);
  cy_ = std::clamp(cy_, -levels::kMaxHeight, levels::kMaxHeight);
}

void EditorCamera::frame(const Draft& d) {
  if (d.profile.empty()) return;
  double x0 = d.profile.front().x, x1 = d.profile.back().x, y0 = d.profile.front().y, y1 = y0;
  for (const ProfilePoint& p : d.profile) {
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  cx_ = (x0 + x1) / 2;
  cy_ = (y0 + y1) / 2;
  // The larger scale wins, so both directions fit. The 10 m added keep flat ground from asking for
  // no height: a new level needs 240 * 1.1 / 1280 = 0.206 on a 1280 pixel wide view.
  setMetresPerPixel(std::max((x1 - x0) * 1.1 / width_, (y1 - y0 + 10) * 1.1 / height_));
}

levels::Point2 EditorCamera::toWorld(double px, double py) const {
  return {cx_ + (px - width_ / 2.0) * mpp_, cy_ + (py - height_ / 2.0) * mpp_};
}

levels::Point2 EditorCamera::toScreen(double x, double y) const {
  return {(x - cx_) / mpp_ + width_ / 2.0, (y - cy_) / mpp_ + height_ / 2.0};
}

std::optional<std::size_t> EditorCamera::pickPoint(const Draft& d, double px, double py) const {
  std::optional<std::size_t> best;
  double bestDist = kPickPixels;
  for (std::size_t i = 0; i < d.profile.size(); ++i) {
    const levels::Point2 s = toScreen(d.profile[i].x, d.profile[i].y);
    const double dist = std::hypot(s.x - px, s.y - py);
    // With <= a later point wins a tie, as does one exactly kPickPixels away.
    if (dist <= bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

std::optional<std::size_t> EditorCamera::pickObject(const Draft& d, double px, double py) const {
  const levels::Point2 w = toWorld(px, py);
  std::optional<std::size_t> best;
  double bestDist = kPickPixels * mpp_;
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    const levels::Placed& o = d.objects[i];
    const double dx = std::fabs(o.x - w.x);
    if (dx <= bestDist && w.y >= o.y - kPickPixels * mpp_ && w.y <= o.y + 8) {
      bestDist = dx;
      best = i;
    }
  }
  return best;
}

}  // namespace sl::game::editor
