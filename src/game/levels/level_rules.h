#pragma once
// The design rules every stunt level keeps, shipped or made in the editor: the climb, gap and
// landing limits of its world, level ground after every checkpoint, level ground and a clear
// view before each new obstacle, and the ground each obstacle needs under it. The numbers and
// the obstacle table come from assets/levels/rules.json, which the level generator reads too.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/levels/level_data.h"

namespace sl::game::levels {

struct WorldLimits {
  std::string name;
  double maxGap = 0;    // metres, lip to landing
  double maxClimb = 0;  // degrees
  bool dropFaces = false;
};

// One kind of obstacle: its template and the ground it takes from its origin (the start of
// its trigger): level, or a pit its bridge spans (metres after the origin, negative before).
struct ObstacleKind {
  std::string kind, templ;  // templ: the full path, "templates/obstacles/gate_swing.json"
  double length = 0;
  std::optional<std::pair<double, double>> gap;
  double landDrop = 0;
  std::map<std::string, std::string> registry;  // animation_controller field -> part inside
};

class RulesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RuleBook {
  std::vector<WorldLimits> worlds;
  double wallAngle = 60;        // faces steeper than this are walls: a pit's sides or a drop
  double checkpointRunup = 20;  // level metres after a checkpoint
  double sight = 45;            // level metres before a new obstacle (1.5 s at top speed)
  std::vector<ObstacleKind> obstacles;
  std::vector<std::string> scenery;  // full template paths of the scenery pieces

  // Reads rules.json; a missing or malformed file throws RulesError naming it and the fault.
  static RuleBook load(const std::string& path);
  static RuleBook parse(const std::string& text, const std::string& name);
  const ObstacleKind* obstacle(const std::string& templ) const;
  bool isScenery(const std::string& templ) const;
};

enum class Rule {
  Ground,           // too few points, or x not increasing
  Start,            // the bike starts off the ground, or not before the checkpoints and finish
  Climb,            // steeper than the world allows
  Gap,              // wider than the world allows
  Landing,          // a gap lands above its take-off
  DropFace,         // a wall down before the snow world
  Checkpoints,      // fewer than two
  Finish,           // none, or not after the last checkpoint's run-up
  CheckpointRunup,  // not enough level ground after a checkpoint
  ObstacleSight,    // a new obstacle without level ground and a clear view before it
  ObstacleGround,   // an obstacle off the ground, or without the level ground or pit it needs
  MovingKind,       // two obstacles that need the same moving part
};

// A short name for the rule, as markers and messages show it ("climb", "gap", ...).
const char* ruleName(Rule r);

struct RuleBreak {
  Rule rule;
  double x;  // where along the track, for the marker
  std::string message;
  bool operator==(const RuleBreak&) const = default;
};

// Every rule the level breaks, in track order; empty when it keeps them all.
std::vector<RuleBreak> checkLevel(const LevelData& level, const RuleBook& rules);

}  // namespace sl::game::levels
