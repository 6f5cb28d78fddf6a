#pragma once
// A small level a player could make: ground, two checkpoints, two obstacles and the finish,
// and a proof that finishes it by holding the gas.
#include "game/levels/level_profile.h"

namespace sl::game::levels::test {

inline LevelData twoObstacleLevel() {
  static const RuleBook rules = shippedRules();
  Profile p(0, rules);
  p.flat(40).checkpoint().flat(30).obstacle("glass_walls").flat(25).checkpoint().flat(30).obstacle("air_duct");
  p.flat(20).finish();
  return p.level;
}

// Gas from the first frame, let go long after the finish.
inline const std::string kHoldGasProof = "0 keydown Up\n3000 keyup Up\n";

}  // namespace sl::game::levels::test
