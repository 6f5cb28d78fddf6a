#pragma once
// When a frame is drawn. A picture equal to the last one drawn is never drawn again; one whose
// change lies only in the 3D scene (camera, meshes, lights, particles) waits until 1 / rate
// seconds of real time have passed since the last drawn frame, so a slowly drifting backdrop
// costs a few frames a second; a change in the UI, or a forced frame, is drawn at once (and
// takes the scene's latest state with it). A rate of 0 draws every change.
#include <cstdint>
#include <limits>

namespace sl {

class DrawPacer {
 public:
  void setSceneRate(float perSecond) { rate_ = perSecond > 0 ? perSecond : 0; }
  float sceneRate() const { return rate_; }

  // Says whether to draw this frame; a frame drawn is remembered as the last one.
  bool shouldDraw(bool force, std::uint64_t scene, std::uint64_t ui, double now) {
    bool draw = force || !drawnOnce_ || ui != ui_;
    if (!draw && scene != scene_) {
      // Half a 60-fps frame of slack, so a rate that divides the frame rate is met on time.
      constexpr double kSlack = 0.008;
      draw = rate_ <= 0 || now - drawnAt_ >= 1.0 / rate_ - kSlack || now < drawnAt_;
    }
    if (draw) {
      drawnOnce_ = true;
      scene_ = scene;
      ui_ = ui;
      drawnAt_ = now;
    }
    return draw;
  }

 private:
  float rate_ = 0;
  bool drawnOnce_ = false;
  std::uint64_t scene_ = 0, ui_ = 0;
  double drawnAt_ = -std::numeric_limits<double>::infinity();
};

}  // namespace sl
