#pragma once
// A directional light (the sun); it shines along its object's forward (+z) axis.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace sl {

class Light : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;

  Vec3 direction() const;  // unit vector the light travels along

  void onEnable() override;
  void onDisable() override;
};

}  // namespace sl
