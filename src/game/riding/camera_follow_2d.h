#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

// The side-view camera: keeps to the x and y of its target and never changes its own z or
// rotation, so the picture stays a flat profile of the ride.
class CameraFollow2D : public Component {
 public:
  Ref<Object> target;  // set by the bike: its body while riding, the rider's hand after a crash
  Ref<Object> cam;     // this camera's own object, taken at start

  void onFirstFrame() override;
  void onFrame() override;
  // Snaps to the target at once (used when the target changes and from tests).
  void follow();
};

}  // namespace sl::game
