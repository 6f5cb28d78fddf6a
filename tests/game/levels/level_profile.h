#pragma once
// Small level profiles built in code, piece by piece left to right, for the rules and the
// level file tests.
#include <cmath>
#include <string>

#include "game/levels/level_data.h"
#include "game/levels/level_rules.h"

namespace sl::game::levels::test {

inline RuleBook shippedRules() {
  return RuleBook::load(std::string(STUNTLINE_SOURCE_DIR) + "/assets/levels/rules.json");
}

struct Profile {
  LevelData level;
  const RuleBook* rules;
  int placed = 0;

  Profile(int world, const RuleBook& r) : rules(&r) {
    level.world = world;
    level.ground = {{-40, 0}, {0, 0}};
  }
  double x() const { return level.ground.back().x; }
  double y() const { return level.ground.back().y; }
  Profile& to(double dx, double dy) {
    level.ground.push_back({x() + dx, y() + dy});
    return *this;
  }
  Profile& flat(double length) { return to(length, 0); }
  // A straight ramp of the given angle rising `height`, then level again.
  Profile& ramp(double degrees, double height) { return to(height / std::tan(degrees * M_PI / 180), height); }
  // A pit `width` metres lip to landing, the landing `drop` lower (negative: higher).
  Profile& pit(double width, double drop, double depth = 4) {
    const double y0 = y(), x0 = x();
    level.ground.push_back({x0 + 0.3, y0 - drop - depth});
    level.ground.push_back({x0 + width - 0.3, y0 - drop - depth});
    level.ground.push_back({x0 + width, y0 - drop});
    return *this;
  }
  Profile& wallDown(double height) { return to(0.2, -height); }
  Profile& checkpoint() {
    level.checkpoints.push_back({x(), y()});
    return *this;
  }
  // The obstacle from the table with `sight` metres of level ground before it and the
  // ground its footprint needs.
  Profile& obstacle(const std::string& kind, double sight = 45, bool withGround = true) {
    const ObstacleKind* k = nullptr;
    for (const auto& o : rules->obstacles)
      if (o.kind == kind) k = &o;
    flat(sight);
    double origin = x();
    if (k->gap && k->gap->first < 0) origin -= k->gap->first;
    level.objects.push_back({kind + std::to_string(++placed), k->templ, origin, y(), 0, 0});
    if (!withGround) return flat(k->length);
    if (k->gap) {
      if (k->gap->first > 0) flat(k->gap->first);
      pit(k->gap->second - k->gap->first, k->landDrop, 2.5);
      if (origin + k->length > x()) flat(origin + k->length - x());
    } else {
      flat(k->length);
    }
    return *this;
  }
  Profile& finish() {
    level.hasFinish = true;
    level.finish = {x() + 10, y()};
    flat(40);
    to(0.2, 6);
    return to(2.8, -6);
  }
};

}  // namespace sl::game::levels::test
