#pragma once
// A stunt level as the editor and the rules see it: the ground profile and what stands on it.
// The level file (docs/level-format.md) is written from this and read back into it.
#include <optional>
#include <string>
#include <vector>

namespace sl::game::levels {

struct Point2 {
  double x = 0, y = 0;
  bool operator==(const Point2&) const = default;
};

// A template instance: an obstacle, a scenery piece or a prop.
struct Placed {
  std::string name;   // unique among the level's children
  std::string templ;  // "templates/obstacles/gate_swing.json", "templates/props/forest/pine.json"
  double x = 0, y = 0, z = 0;
  double turn = 0;  // degrees about the vertical axis (props turn; 180 flips a piece)
  bool operator==(const Placed&) const = default;
};

// The medal times of a level, in centiseconds of ride time, from its proof ride: a shipped
// level carries them, a level made in the editor has none until it is ridden.
struct LevelMedals {
  long long bronze = 0, silver = 0, gold = 0, platinum = 0;
  bool operator==(const LevelMedals&) const = default;
};

struct LevelData {
  int world = 0;  // 0 forest, 1 desert, 2 snow
  Point2 spawn{5.0, 0.02};
  std::vector<Point2> ground;       // the top edge, x increasing
  std::vector<Point2> checkpoints;  // in riding order
  bool hasFinish = false;
  Point2 finish;
  std::vector<Placed> objects;  // obstacles, scenery and cue signs, then props
  std::optional<LevelMedals> medals;
  bool operator==(const LevelData&) const = default;
};

// The ground height under x (the first point's height before it, the last one's after it).
double groundAt(const std::vector<Point2>& ground, double x);

}  // namespace sl::game::levels
