#pragma once
// One bike's four stat-bar targets (fill amounts, 0 to 1), set in the garage's content.
#include "engine/core/component.h"

namespace sl::game {

class StatesHandler : public Component {
 public:
  float sterngth = 0;
  float speed = 0;
  float handling = 0;
  float accelaration = 0;
};

}  // namespace sl::game
