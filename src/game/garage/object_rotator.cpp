/*
 * Reads the primary pointer each frame and turns the object by how far it has moved since the
 * frame before. A drag runs from Began to Ended or Cancelled; movement outside one is ignored.
 */
#include "game/garage/object_rotator.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"

namespace sl::game {

SL_REGISTER_COMPONENT(ObjectRotator) {}

void ObjectRotator::onFirstFrame() {
  _sensitivity = 0.2f;
  _rotation = {0, 0, 0};
}

void ObjectRotator::onFrame() {
  const Input& in = engine().input();
  // The primary pointer: the mouse, or else the first finger.
  const Touch* primary = in.touches().empty() ? nullptr : &in.touches().front();
  if (!primary) {
    _isRotating = false;
    return;
  }
  const Vec3 at{primary->x, primary->y, 0};
  if (primary->phase == TouchPhase::Began) {
    _isRotating = true;
    _mouseReference = at;
  }
  if (primary->phase == TouchPhase::Ended || primary->phase == TouchPhase::Cancelled) {
    _isRotating = false;
    return;
  }
  if (!_isRotating) return;
  _mouseOffset = at - _mouseReference;
  // Horizontal and vertical travel add up: 10 pixels in x and 5 in y turn it by -3 degrees, while
  // 10 and -10 cancel out.
  _rotation.y = -(_mouseOffset.x + _mouseOffset.y) * _sensitivity;
  if (_rotation.y != 0) transform().setLocalRotation(transform().localRotation() * Quat::euler(_rotation));
  _mouseReference = at;
}

}  // namespace sl::game
