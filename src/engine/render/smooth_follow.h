#pragma once
// Trails a target from behind and above, easing its yaw and height, and looks at it.
// Runs in the late frame step, after the target has moved.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {

class SmoothFollow : public Component {
 public:
  Ref<Object> target;
  float distance = 10.0f;        // behind the target, along its horizontal back direction
  float height = 5.0f;           // above the target
  float rotationDamping = 3.0f;  // yaw easing rate (1/s); 0 snaps
  float heightDamping = 2.0f;    // height easing rate (1/s); 0 snaps

  void setTarget(Object* o);
  void onLateFrame() override;
};

}  // namespace sl
