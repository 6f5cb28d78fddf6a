#pragma once
// Turns the showcased bike about its own up axis while the player drags (mouse or touch),
// 0.2 degrees per pixel of pointer travel.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace sl::game {

class ObjectRotator : public Component {
 public:
  void onFirstFrame() override;
  void onFrame() override;

  bool rotating() const { return _isRotating; }
  float sensitivity() const { return _sensitivity; }

 private:
  float _sensitivity = 0.2f;
  Vec3 _mouseReference{0, 0, 0};
  Vec3 _mouseOffset{0, 0, 0};
  Vec3 _rotation{0, 0, 0};
  bool _isRotating = false;
};

}  // namespace sl::game
