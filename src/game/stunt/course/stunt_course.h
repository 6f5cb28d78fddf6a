#pragma once
// The root of one stunt level: tells the rest of the game which world the level belongs to, so
// that world-dependent scenery (side stones, props) picks the right look when it starts. It also
// watches for a new bike (a respawn at a checkpoint, a restart): the obstacles ahead of it go
// back to their start, so a rider who comes back meets them as the first time.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class StuntCourse : public Component {
 public:
  // 0 forest, 1 desert, 2 snow.
  int area = 0;

  // A world outside the three is a content error, named with the object.
  void onFieldsApplied() override;
  // The level becomes the one being played when its root is activated.
  void onEnable() override;
  void onFrame() override;

 private:
  Ref<Object> bike_;  // the bike last seen
  bool seenBike_ = false;
};

}  // namespace sl::game
