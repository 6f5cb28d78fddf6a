#pragma once
// The moving parts of one stunt level, gathered so that the trigger components can reach them.
// One per level root; the one that started last is the level being played.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class animation_controller : public Component {
 public:
  static inline Ref<animation_controller> inst;

  Ref<Object> celling1, celling2, tower_stunts, tower, beachup, beach_move, boat1, swing_boat, lader, lader2, pillar;

  // Set on enabling as well as on the first frame: a level made active again (a replay, the
  // next level in the same scene) must be the registry its triggers address.
  void onEnable() override { inst = refAs<animation_controller>(); }
  void onFirstFrame() override { inst = refAs<animation_controller>(); }
  void onDisable() override {
    if (inst.get() == this) inst.reset();
  }
};

}  // namespace sl::game
