#pragma once
// The stunt level manager as far as the bike needs it: its instance and the failed flow it
// starts. The level flow itself lives with the stunt level.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class GameplayManger : public Component {
 public:
  // The running manager; none in scenes without a stunt level (the practice ground).
  static inline Ref<GameplayManger> inst;

  void onCreate() override { inst = refAs<GameplayManger>(); }
  // The rider crashed: fail dialog, sounds and advertising.
  virtual void level_fail_dailoug() {}
  // The bike reached the finish: complete dialog, progress and sounds.
  virtual void level_complete_dailoug() {}
};

}  // namespace sl::game
