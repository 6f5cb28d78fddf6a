#pragma once
// What the ground of a world throws up: the colour of the spray off the rear wheel under power,
// and of the puffs where a wheel lands or the bike goes down. A world template carries one (on
// its Look object), so every level of that world gets it without a line of its own; the bike's
// effects take their colours from it (RideEffects), and keep their own where a scene has none.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl::game {

class GroundDust : public Component {
 public:
  Color spray{0.55f, 0.45f, 0.3f, 1};  // what the rear wheel throws: the ground's loose surface
  Color dust{0.72f, 0.64f, 0.52f, 1};  // the lighter cloud of a landing or a crash
  // The ground of the world shown: a scene holds every level with its world, and the one whose
  // world was activated last is the one being ridden.
  static inline Ref<GroundDust> inst;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace sl::game
