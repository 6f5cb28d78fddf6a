#pragma once
// When a cached backdrop is drawn again. With a backdrop set, the scene is two parts: the
// foreground (the objects under one root, drawn every frame) and everything else with the sky
// (the backdrop, drawn into an off-screen picture and copied under the foreground). A still
// backdrop seen by a still camera is drawn once; a change in it (size, look, a mesh, a
// material) draws it again at once, and a camera that only moves waits until 1 / rate seconds
// of real time have passed since the last one, so a drifting camera pays for the whole world a
// few times a second and for the foreground every frame. A rate of 0 redraws on any move.
#include <cstdint>
#include <limits>

namespace sl {

class BackdropCache {
 public:
  void setRate(float perSecond) { rate_ = perSecond > 0 ? perSecond : 0; }
  float rate() const { return rate_; }
  // The cached picture is gone (its buffer was made again, or the backdrop was turned off).
  void invalidate() { valid_ = false; }

  // Says whether to draw the backdrop again this frame; a backdrop drawn is remembered.
  // `look` covers everything in it but the camera's pose, `pose` the camera's place and turn.
  bool shouldRedraw(std::uint64_t look, std::uint64_t pose, double now) {
    bool redraw = !valid_ || look != look_;
    if (!redraw && pose != pose_) {
      // Half a 60-fps frame of slack, so a rate that divides the frame rate is met on time.
      constexpr double kSlack = 0.008;
      redraw = rate_ <= 0 || now - drawnAt_ >= 1.0 / rate_ - kSlack || now < drawnAt_;
    }
    if (redraw) {
      valid_ = true;
      look_ = look;
      pose_ = pose;
      drawnAt_ = now;
      ++draws_;
    }
    return redraw;
  }
  // Backdrops drawn since the start (tests and benchmarks count them).
  std::uint64_t draws() const { return draws_; }

 private:
  float rate_ = 0;
  bool valid_ = false;
  std::uint64_t look_ = 0, pose_ = 0, draws_ = 0;
  double drawnAt_ = -std::numeric_limits<double>::infinity();
};

}  // namespace sl
