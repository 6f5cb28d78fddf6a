/*
 * Turns the JSON rules into a RuleBook and measures a level against them. Loading runs from load
 * through parse to parseRules, and a fault in the text leaves as a RulesError that starts with the
 * name given for the source. checkLevel collects faults in a list instead of throwing, and returns
 * early when the ground or the world index could not support the later checks. It lists the
 * table's obstacles, walks the ground once to find pits, then tests start, checkpoints, finish and
 * obstacles against both lists. Heights come from groundAt, which relies on points in rising x.
 */
#include "game/levels/level_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/scene/json_limits.h"

namespace sl::game::levels {

using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLevelTolerance = 0.05;  // metres a "level" stretch may wander (rounding, bumps of gravel)
constexpr double kClimbTolerance = 0.5;   // degrees, for the rounding of the files
constexpr double kPitSearch = 40.0;       // a face back up this close after a face down makes a pit
constexpr double kPitMatch = 0.6;         // metres between an obstacle's pit and the ground's

// One decimal, for messages only: 12.34 becomes "12.3". snprintf cuts off text too long for the
// buffer instead of writing past it.
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// Slope from a to b, positive when climbing: (0,0) to (10,10) gives 45. With x rising from a to b,
// the result stays between -90 and 90.
double degrees(const Point2& a, const Point2& b) { return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / kPi; }

// The result is a reference into j, so the parsed document has to outlive it. Testing is_object
// and contains first matters because operator[] on a const json must not be given a missing key.
const json& need(const json& j, const char* key, const std::string& name) {
  if (!j.is_object() || !j.contains(key)) throw RulesError(name + ": no \"" + key + "\"");
  return j[key];
}

double number(const json& j, const char* key, const std::string& name) {
  const json& v = need(j, key, name);
  if (!v.is_number() || !std::isfinite(v.get<double>())) throw RulesError(name + ": \"" + key + "\" is not a number");
  return v.get<double>();
}

// A pit: the face down starts at the take-off, the face back up ends at the landing.
struct Pit {
  Point2 takeOff, landing;
};

// How far from x the ground stays within the tolerance of its height at x, up to `want`.
double levelRun(const std::vector<Point2>& g, double x, double want, int direction) {
  // Distances are measured from x in the given direction (+1 ahead, -1 back) and heights against
  // the one at x, so a gentle slope also uses up the tolerance. Beyond either end of the points
  // groundAt holds the end height, which counts as level here.
  const double y = groundAt(g, x);
  double reached = 0;
  // Checking at every point inside the stretch and every half metre catches any departure.
  std::vector<double> at;
  for (double d = 0.5; d < want; d += 0.5) at.push_back(d);
  for (const Point2& p : g) {
    // Multiplying by direction makes points on the searched side positive, so one test serves both
    // ways.
    const double d = (p.x - x) * direction;
    if (d > 0 && d < want) at.push_back(d);
  }
  at.push_back(want);
  std::sort(at.begin(), at.end());
  for (double d : at) {
    // The answer is the last distance that still held, not the exact crossing. Flat ground that
    // turns up at 45 degrees 12.3 m ahead passes at 12 and 12.3, fails at 12.5 (0.2 m up), and
    // gives 12.3.
    if (std::fabs(groundAt(g, x + d * direction) - y) > kLevelTolerance) return reached;
    reached = d;
  }
  return want;
}

}  // namespace

// Straight-line height between neighbouring points: for (0,0) and (10,5), x=4 gives 2. The binary
// search needs x in rising order. No points gives 0, and an x outside the range takes the height
// of the nearer end.
double groundAt(const std::vector<Point2>& g, double x) {
  if (g.empty()) return 0;
  if (x <= g.front().x) return g.front().y;
  const auto it = std::lower_bound(g.begin(), g.end(), x, [](const Point2& p, double v) { return p.x < v; });
  if (it == g.end()) return g.back().y;
  const Point2& b = *it;
  // There is a point before it, because an x at or before the first point has already returned.
  const Point2& a = *(it - 1);
  return b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : b.y;
}

namespace {
// Declared ahead because RuleBook::parse calls it before its definition.
RuleBook parseRules(const std::string& text, const std::string& name);
}  // namespace

RuleBook RuleBook::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RulesError(path + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return parse(s.str(), path);
}

// Catches what json throws while values are being read, so callers have one exception type to
// handle. A RulesError from parseRules is not a json::exception and passes through unchanged.
RuleBook RuleBook::parse(const std::string& text, const std::string& name) {
  try {
    return parseRules(text, name);
  } catch (const json::exception& e) {
    throw RulesError(name + ": " + e.what());
  }
}

namespace {

RuleBook parseRules(const std::string& text, const std::string& name) {
  // Runs before json::parse, so text refused here is never built into a document. A non-empty
  // answer is the fault to report.
  if (const std::string deep = jsonNestingProblem(text, 8); !deep.empty()) throw RulesError(name + ": " + deep);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    throw RulesError(name + ": not JSON (" + e.what() + ")");
  }
  RuleBook b;
  const json& worlds = need(doc, "worlds", name);
  // One to sixteen worlds. Their order matters: checkLevel uses level.world as an index into this
  // list.
  if (!worlds.is_array() || worlds.empty() || worlds.size() > 16)
    throw RulesError(name + ": \"worlds\" is not a list of worlds");
  for (const json& w : worlds) {
    WorldLimits l;
    const json& n = need(w, "name", name);
    if (!n.is_string()) throw RulesError(name + ": a world without a name");
    l.name = n.get<std::string>();
    l.maxGap = number(w, "maxGap", name);
    l.maxClimb = number(w, "maxClimb", name);
    const json& d = need(w, "dropFaces", name);
    if (!d.is_boolean()) throw RulesError(name + ": \"dropFaces\" of " + l.name + " is not true or false");
    l.dropFaces = d.get<bool>();
    b.worlds.push_back(l);
  }
  b.wallAngle = number(doc, "wallAngle", name);
  b.checkpointRunup = number(doc, "checkpointRunup", name);
  b.sight = number(doc, "sight", name);
  const json& obs = need(doc, "obstacles", name);
  if (!obs.is_object()) throw RulesError(name + ": \"obstacles\" is not a table");
  // json keeps object keys sorted, so obstacles are stored by kind name, not in file order. If two
  // kinds share a template, obstacle() finds the one whose name sorts first.
  for (const auto& [kind, o] : obs.items()) {
    ObstacleKind k;
    k.kind = kind;
    const json& t = need(o, "template", name);
    if (!t.is_string()) throw RulesError(name + ": obstacle " + kind + " has no template name");
    k.templ = "templates/obstacles/" + t.get<std::string>() + ".json";
    k.length = number(o, "length", name);
    if (o.contains("gap")) {
      const json& g = o["gap"];
      if (!g.is_array() || g.size() != 2 || !g[0].is_number() || !g[1].is_number() ||
          g[0].get<double>() >= g[1].get<double>())
        throw RulesError(name + ": obstacle " + kind + ": \"gap\" is not [from, to]");
      k.gap = std::pair{g[0].get<double>(), g[1].get<double>()};
    }
    if (o.contains("landDrop")) k.landDrop = number(o, "landDrop", name);
    if (o.contains("registry")) {
      if (!o["registry"].is_object()) throw RulesError(name + ": obstacle " + kind + ": \"registry\" is not a table");
      for (const auto& [field, part] : o["registry"].items()) {
        if (!part.is_string()) throw RulesError(name + ": obstacle " + kind + ": registry part is not a path");
        k.registry[field] = part.get<std::string>();
      }
    }
    b.obstacles.push_back(k);
  }
  const json& sc = need(doc, "scenery", name);
  if (!sc.is_array()) throw RulesError(name + ": \"scenery\" is not a list");
  for (const json& s : sc) {
    if (!s.is_string()) throw RulesError(name + ": a scenery entry is not a name");
    b.scenery.push_back("templates/obstacles/" + s.get<std::string>() + ".json");
  }
  return b;
}

}  // namespace

// The pointer leads into the obstacles vector, so it holds only while that vector is left
// unchanged; nullptr means the template is not in the table.
const ObstacleKind* RuleBook::obstacle(const std::string& templ) const {
  for (const ObstacleKind& k : obstacles)
    if (k.templ == templ) return &k;
  return nullptr;
}

bool RuleBook::isScenery(const std::string& templ) const {
  return std::find(scenery.begin(), scenery.end(), templ) != scenery.end();
}

const char* ruleName(Rule r) {
  switch (r) {
    case Rule::Ground: return "ground";
    case Rule::Start: return "start";
    case Rule::Climb: return "climb";
    case Rule::Gap: return "gap";
    case Rule::Landing: return "landing";
    case Rule::DropFace: return "drop face";
    case Rule::Checkpoints: return "checkpoints";
    case Rule::Finish: return "finish";
    case Rule::CheckpointRunup: return "checkpoint run-up";
    case Rule::ObstacleSight: return "obstacle sight";
    case Rule::ObstacleGround: return "obstacle ground";
    case Rule::MovingKind: return "moving part";
  }
  return "?";
}

std::vector<RuleBreak> checkLevel(const LevelData& level, const RuleBook& rules) {
  std::vector<RuleBreak> out;
  auto fault = [&out](Rule r, double x, std::string m) { out.push_back({r, x, std::move(m)}); };
  const auto& g = level.ground;
  if (g.size() < 2) {
    fault(Rule::Ground, 0, "the ground needs two points or more");
    return out;
  }
  // Written as "not greater" so that equal x values, and NaN, are refused too. The interpolation
  // and the slopes below depend on this order.
  for (std::size_t i = 1; i < g.size(); ++i)
    if (!(g[i].x > g[i - 1].x)) {
      fault(Rule::Ground, g[i].x, "the ground goes back at x=" + fmt(g[i].x));
      return out;
    }
  if (level.world < 0 || level.world >= static_cast<int>(rules.worlds.size())) {
    fault(Rule::Ground, 0, "no world " + std::to_string(level.world));
    return out;
  }
  const WorldLimits& world = rules.worlds[static_cast<std::size_t>(level.world)];

  // What rides: from the first point to the finish (the run-out past it only stops the bike).
  const double end = level.hasFinish ? level.finish.x : g.back().x;

  // The pits that obstacles bridge, from the table.
  struct Need {
    // Both pointers borrow, from level.objects and rules.obstacles, and neither list changes
    // during the check.
    const Placed* at;
    const ObstacleKind* kind;
    double start;  // where its ground begins: the origin, or its pit when that comes first
  };
  std::vector<Need> needs;
  // Objects whose template is not in the table are left out. An obstacle at x=100 with a gap from
  // -3 to 8 starts at 97; with a gap from 2 to 8 it still starts at 100.
  for (const Placed& p : level.objects)
    if (const ObstacleKind* k = rules.obstacle(p.templ))
      needs.push_back({&p, k, p.x + std::min(0.0, k->gap ? k->gap->first : 0.0)});
  // Track order decides which obstacle is the first of its kind further down, whatever order the
  // level lists them in.
  std::sort(needs.begin(), needs.end(), [](const Need& a, const Need& b) { return a.start < b.start; });

  // Walls, pits, climbs: one pass along the ground.
  std::vector<Pit> pits;
  const double wall = rules.wallAngle;
  for (std::size_t i = 0; i + 1 < g.size() && g[i].x < end; ++i) {
    const double a = degrees(g[i], g[i + 1]);
    if (a < -wall) {
      const Point2 takeOff = g[i];
      std::size_t k = i;
      while (k + 1 < g.size() && degrees(g[k], g[k + 1]) < -wall) ++k;  // the whole face down
      // Crosses the pit's floor from the foot of the face until a wall in either direction, the
      // search distance or the last point. Only a wall up makes a pit; otherwise the face is a
      // drop.
      std::size_t j = k;
      while (j + 1 < g.size() && g[j].x - takeOff.x < kPitSearch && std::fabs(degrees(g[j], g[j + 1])) <= wall) ++j;
      // With a wall angle of 60, the points (0,0), (10,0), (10.1,-5), (18,-5), (18.1,0), (30,0)
      // give a face down from x=10, a floor to 18 and a face up to 18.1: a pit 8.1 m wide.
      if (j + 1 < g.size() && g[j].x - takeOff.x < kPitSearch && degrees(g[j], g[j + 1]) > wall) {
        while (j + 1 < g.size() && degrees(g[j], g[j + 1]) > wall) ++j;  // the whole face up
        const Pit pit{takeOff, g[j]};
        pits.push_back(pit);
        const double width = pit.landing.x - pit.takeOff.x;
        // Both ends must match an obstacle's gap. For an origin at 100 and a gap from -3 to 8, a
        // pit from 97.4 to 107.5 matches and one from 96.3 does not. A match lifts the width limit
        // only; the landing rule still applies.
        const bool bridged = std::any_of(needs.begin(), needs.end(), [&](const Need& n) {
          return n.kind->gap && std::fabs(n.at->x + n.kind->gap->first - pit.takeOff.x) < kPitMatch &&
                 std::fabs(n.at->x + n.kind->gap->second - pit.landing.x) < kPitMatch;
        });
        if (!bridged && width > world.maxGap + 1e-3)
          fault(Rule::Gap, takeOff.x,
                "a " + fmt(width) + " m gap at x=" + fmt(takeOff.x) + "; the " + world.name + " allows " +
                    fmt(world.maxGap) + " m");
        if (pit.landing.y > takeOff.y + 1e-3)
          fault(
              Rule::Landing, takeOff.x,
              "the gap at x=" + fmt(takeOff.x) + " lands " + fmt(pit.landing.y - takeOff.y) + " m above its take-off");
        // The loop's own increment then resumes at the landing, so the pit's far wall is not
        // reported as a climb.
        i = j - 1;
        continue;
      }
      if (!world.dropFaces)
        fault(Rule::DropFace, takeOff.x, "a drop face at x=" + fmt(takeOff.x) + "; walls down wait for the snow world");
      // Resumes at the foot of the face, so the ground below is still checked.
      i = k - 1;
      continue;
    }
    // A wall up with no pit before it is judged here like other slopes. A limit of 30 degrees
    // reports anything over 30.5.
    if (a > world.maxClimb + kClimbTolerance)
      fault(Rule::Climb, g[i].x,
            "a " + fmt(a) + "-degree climb at x=" + fmt(g[i].x) + "; the " + world.name + " allows " +
                fmt(world.maxClimb));
  }

  // The start: over the ground, on it (the spawn is the bike's root, a little above), first.
  const Point2& s = level.spawn;
  // These tests form a chain, so at most one start fault is reported. The clamp keeps the marker
  // on the ground when the start lies beyond it.
  if (s.x <= g.front().x || s.x >= end) {
    fault(Rule::Start, std::clamp(s.x, g.front().x, g.back().x),
          "the start at x=" + fmt(s.x) + " is not on the ridden track");
  } else if (const double above = s.y - groundAt(g, s.x); above < -0.01 || above > 0.5) {
    fault(Rule::Start, s.x, "the start at x=" + fmt(s.x) + " is " + fmt(above) + " m off the ground");
  } else if (!level.checkpoints.empty() && level.checkpoints.front().x <= s.x) {
    fault(Rule::Start, s.x, "the start at x=" + fmt(s.x) + " comes after the first checkpoint");
  }

  // Checkpoints and the finish.
  if (level.checkpoints.size() < 2)
    fault(Rule::Checkpoints, level.checkpoints.empty() ? 0 : level.checkpoints[0].x,
          "two checkpoints or more; this level has " + std::to_string(level.checkpoints.size()));
  for (std::size_t c = 0; c < level.checkpoints.size(); ++c) {
    const double x = level.checkpoints[c].x;
    if (c > 0 && x <= level.checkpoints[c - 1].x)
      fault(Rule::Checkpoints, x,
            "checkpoint " + std::to_string(c + 1) + " at x=" + fmt(x) + " is not after the one before");
    // The run-up ends at whichever comes first, uneven ground or the start of an obstacle. With 20
    // m required and level ground throughout, an obstacle starting 12 m on leaves 12 and is a
    // fault.
    const double run = levelRun(g, x, rules.checkpointRunup, +1);
    double clear = run;
    for (const Need& n : needs)
      if (n.start >= x - 1e-6 && n.start - x < clear) clear = n.start - x;
    if (clear < rules.checkpointRunup - 1e-6)
      fault(Rule::CheckpointRunup, x,
            "the checkpoint at x=" + fmt(x) + " has " + fmt(clear) + " m of level run-up; it needs " +
                fmt(rules.checkpointRunup));
  }
  if (!level.hasFinish) {
    fault(Rule::Finish, g.back().x, "no finish");
  } else {
    // Without checkpoints the run-up is counted from the first ground point. With the last
    // checkpoint at 400 and a run-up of 20, a finish at 420 is still refused.
    const double last = level.checkpoints.empty() ? g.front().x : level.checkpoints.back().x;
    if (level.finish.x <= last + rules.checkpointRunup)
      fault(Rule::Finish, level.finish.x,
            "the finish at x=" + fmt(level.finish.x) + " comes before the last checkpoint's run-up ends");
    if (level.finish.x >= g.back().x)
      fault(Rule::Finish, level.finish.x, "the finish at x=" + fmt(level.finish.x) + " is past the ground");
  }

  // Obstacles: on the ground, with the ground they need, and the first of a kind seen coming.
  std::map<std::string, std::string> moving;  // registry field -> who took it
  std::vector<std::string> seen;
  for (const Need& n : needs) {
    const Placed& p = *n.at;
    const ObstacleKind& k = *n.kind;
    const std::string who = p.name + " (" + k.kind + ") at x=" + fmt(p.x);
    if (std::fabs(p.y - groundAt(g, p.x)) > kLevelTolerance)
      fault(Rule::ObstacleGround, p.x, who + " is not on the ground");
    // The pits come from the walk above, which stops at the finish, so a pit whose take-off lies
    // beyond it is not found. Pits that broke the width or landing rule are in the list and do
    // count.
    if (k.gap) {
      const double from = p.x + k.gap->first, to = p.x + k.gap->second;
      const bool found = std::any_of(pits.begin(), pits.end(), [&](const Pit& pit) {
        return std::fabs(pit.takeOff.x - from) < kPitMatch && std::fabs(pit.landing.x - to) < kPitMatch;
      });
      if (!found) fault(Rule::ObstacleGround, p.x, who + " needs a pit from x=" + fmt(from) + " to x=" + fmt(to));
    } else if (levelRun(g, p.x, k.length, +1) < k.length - 1e-6) {
      fault(Rule::ObstacleGround, p.x, who + " needs " + fmt(k.length) + " m of level ground");
    }
    if (std::find(seen.begin(), seen.end(), k.kind) == seen.end()) {
      seen.push_back(k.kind);
      // Looks back from where the obstacle's ground starts, which may be its pit's edge rather
      // than its origin.
      double clear = levelRun(g, n.start, rules.sight, -1);
      for (const Need& o : needs) {
        if (&o == &n) continue;
        const double oEnd = o.at->x + o.kind->length;
        // An earlier obstacle that ends inside the clear stretch shortens it, and the nearest end
        // wins. With a start at 200, another ending at 180 leaves 20 m; one ending at 205 overlaps
        // and leaves 0.
        if (o.start < n.start && oEnd > n.start - clear) clear = std::max(0.0, n.start - oEnd);
      }
      if (clear < rules.sight - 1e-6)
        fault(Rule::ObstacleSight, n.start,
              "the first " + k.kind + " has " + fmt(clear) + " m of level, clear ground before it; it needs " +
                  fmt(rules.sight));
    }
    for (const auto& [field, part] : k.registry) {
      // emplace keeps an existing entry, so the first obstacle along the track holds the field and
      // each later claimant is reported against it.
      auto [it, fresh] = moving.emplace(field, p.name);
      if (!fresh) fault(Rule::MovingKind, p.x, who + " and " + it->second + " would both move the level's " + field);
    }
  }
  // The checks ran rule by rule, so this puts the faults in track order. Being stable, it leaves
  // faults at the same x in the order they were found.
  std::stable_sort(out.begin(), out.end(), [](const RuleBreak& a, const RuleBreak& b) { return a.x < b.x; });
  return out;
}

}  // namespace sl::game::levels
