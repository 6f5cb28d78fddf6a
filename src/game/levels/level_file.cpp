/*
 * Reads level files into LevelData and writes LevelData back as JSON. Reading goes from
 * readLevelText, which bounds the size, through parseLevel to a Reader, which throws
 * LevelFileError at the first thing a level may not hold. Writing builds the scene from the same
 * data and derives what the reader checks or drops: materials, probe volumes, and the list of
 * moving parts. Reader and writer share names, templates and the probe volumes' shape, so a change
 * on one side needs its match on the other.
 */
#include "game/levels/level_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/scene/json_limits.h"

namespace sl::game::levels {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A component's type, or "" when it has none that is text.
std::string typeOf(const json& c) {
  if (!c.is_object()) return "";
  const auto it = c.find("type");
  return it != c.end() && it->is_string() ? it->get<std::string>() : "";
}

const char* const kFinishTemplate = "templates/obstacles/finish_line.json";
const char* const kBike = "templates/bike_0.json";
constexpr double kGroundBottom = -12.0, kGroundDepth = 8.0;

// Keeps three decimals, so 207.50049 becomes 207.5; checkProbes allows for this rounding.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// The volumes on the trigger layer by the finish line, which the rider's body never meets: one
// over the line (Finish_triger logs who crosses it) and one over the last metres before it and
// the run-out (TurnCameras tells when the player is in it). Always derived from the finish, so
// a level file cannot bring volumes of its own.
nlohmann::json probeVolume(const std::string& name, double x, double length, double y, const char* component) {
  // x is the volume's left end while the position is its middle, hence the half length. A finish
  // at x = 200, y = 2 puts FinishZone from 199.5 to 200.5 with its middle at [200, 5.5, 0], and
  // CameraZone from 190 to 225 with its middle at [207.5, 5.5, 0].
  return {{"name", name},
          {"layer", "Ignore Raycast"},
          {"position", nlohmann::json::array({round3(x + length / 2), round3(y + 3.5), 0})},
          {"components",
           nlohmann::json::array(
               {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", nlohmann::json::array({length, 8.0, 8.0})}},
                {{"type", component}}})}};
}

// The order matters: checkProbes takes the first as FinishZone and the second as CameraZone.
std::vector<nlohmann::json> probeVolumes(const Point2& finish) {
  return {probeVolume("FinishZone", finish.x - 0.5, 1.0, finish.y, "Finish_triger"),
          probeVolume("CameraZone", finish.x - 10.0, 35.0, finish.y, "TurnCameras")};
}

const char* const kMedalsType = "LevelMedals";

// Checks one level's text and collects it into a LevelData. It keeps a reference to the rule book,
// which must outlive it; parseLevel uses it as a temporary within one expression. There is no
// partial result: either parse returns a whole level or fail throws.
class Reader {
 public:
  Reader(const std::string& name, const RuleBook& rules, const std::string& assets)
      : name_(name), rules_(rules), assets_(assets) {}

  // Marked as not returning, so the checks below can go on after it as if the bad case were gone.
  [[noreturn]] void fail(const std::string& what) const { throw LevelFileError(name_ + ": " + what); }

  const json& member(const json& obj, const char* key, const std::string& where) const {
    // The key has to be tested first: on a constant json object, the index operator may not be
    // used with a missing key.
    if (!obj.is_object() || !obj.contains(key)) fail(where + " has no \"" + key + "\"");
    return obj[key];
  }

  double coordinate(const json& v, double limit, const std::string& where) const {
    if (!v.is_number()) fail(where + " is not a number");
    const double d = v.get<double>();
    // The limit holds in both directions and is itself allowed. The finite test is needed beside
    // it, since a NaN compares false with the limit and would pass.
    if (!std::isfinite(d) || std::fabs(d) > limit) fail(where + " is out of range (" + v.dump() + ")");
    return d;
  }

  // [x, y, z]: three numbers within the track's extent.
  std::array<double, 3> position(const json& obj, const std::string& where, bool required = true) const {
    if (!obj.contains("position")) {
      if (required) fail(where + " has no position");
      return {0, 0, 0};
    }
    const json& p = obj["position"];
    if (!p.is_array() || p.size() != 3) fail(where + ": position is not [x, y, z]");
    return {coordinate(p[0], kMaxTrackX, where + " x"), coordinate(p[1], kMaxHeight, where + " y"),
            coordinate(p[2], kMaxHeight, where + " z")};
  }

  std::string text(const json& v, const std::string& where, std::size_t limit) const {
    if (!v.is_string()) fail(where + " is not text");
    const std::string s = v.get<std::string>();
    // As empty text is refused, parse can use "" to mean that a child has no tag or no template.
    if (s.empty() || s.size() > limit)
      fail(where + " is empty or longer than " + std::to_string(limit) + " characters");
    return s;
  }

  // Letters, digits, underscore and hyphen are accepted. A slash must stay out because writeLevel
  // joins names with slashes into object paths such as root/Checkpoint1/Passed.
  std::string objectName(const json& obj) const {
    const std::string n = text(member(obj, "name", "an object"), "an object's name", kMaxNameLength);
    for (char c : n)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
        fail("the object name \"" + n + "\" has a character levels do not use");
    return n;
  }

  void templateExists(const std::string& t) const {
    // Without an assets folder there is nothing to look in, and the level is accepted on the
    // template's name alone.
    if (assets_.empty()) return;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(assets_) / t, ec)) fail("the template " + t + " is not in the game's content");
  }

  // A prop of the level's world: templates/props/<world>/<name>.json, a plain name.
  bool isProp(const std::string& t, int world) const {
    // The world indexes the rule book here, so it must have been range-checked, which parse does
    // before it reaches the children. For "templates/props/forest/pine.json" the prefix is 23
    // characters, ".json" takes 5, and "pine" is left to check. Dots and slashes are refused in
    // that part, so the path cannot lead out of the world's folder.
    const std::string prefix = "templates/props/" + rules_.worlds[static_cast<std::size_t>(world)].name + "/";
    if (t.rfind(prefix, 0) != 0 || t.size() <= prefix.size() + 5 || t.substr(t.size() - 5) != ".json") return false;
    const std::string base = t.substr(prefix.size(), t.size() - prefix.size() - 5);
    for (char c : base)
      if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
        return false;
    return true;
  }

  LevelData parse(const std::string& source) {
    // Size and nesting are judged on the raw text, before the parser builds a document from it.
    // The shift by 20 turns bytes into MiB for the message.
    if (source.size() > kMaxLevelBytes) fail("larger than " + std::to_string(kMaxLevelBytes >> 20) + " MiB");
    if (const std::string deep = jsonNestingProblem(source, kMaxLevelNesting); !deep.empty()) fail(deep);
    json doc;
    try {
      doc = json::parse(source);
    } catch (const json::exception& e) {
      fail(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("objects")) fail("not a level file (no \"objects\")");
    const json& objects = doc["objects"];
    if (!objects.is_array() || objects.size() != 1) fail("a level file holds exactly one root object");
    const json& root = objects[0];
    if (!root.is_object()) fail("the root is not an object");
    objectName(root);
    if (root.contains("template")) fail("the root is a template instance, not a level");
    // Children's positions are taken as they stand, without adding the root's, so a moved root
    // would put the whole track elsewhere than the rules see it. A missing position counts as the
    // origin.
    if (const auto p = position(root, "the root", false); p[0] != 0 || p[1] != 0 || p[2] != 0)
      fail("the root is not at the origin");

    LevelData level;
    bool world = false;
    if (!root.contains("components") || !root["components"].is_array()) fail("the root has no StuntCourse");
    // The root's components come before its children because props and the World template are
    // checked against the world found here. An animation_controller is accepted but not kept:
    // writeLevel makes it anew from the obstacles.
    for (const json& c : root["components"]) {
      const std::string type = typeOf(c);
      if (type == "StuntCourse") {
        const json& a = member(c, "area", "StuntCourse");
        // The integer test comes first, so 1.0 or "1" is refused before its value is read. With
        // three worlds the areas 0, 1 and 2 pass.
        if (!a.is_number_integer() || a.get<long long>() < 0 ||
            a.get<long long>() >= static_cast<long long>(rules_.worlds.size()))
          fail("StuntCourse's area is not a world (0 to " + std::to_string(rules_.worlds.size() - 1) + ")");
        level.world = static_cast<int>(a.get<long long>());
        world = true;
      } else if (type == kMedalsType) {
        if (level.medals) fail("two LevelMedals");
        level.medals = readMedals(c);
      } else if (type != "animation_controller") {
        fail("the root has a component levels do not hold (\"" + type + "\")");
      }
    }
    if (!world) fail("the root has no StuntCourse");

    const json& children = member(root, "children", "the root");
    if (!children.is_array()) fail("the root's children are not a list");
    if (children.size() > kMaxLevelObjects) fail("more than " + std::to_string(kMaxLevelObjects) + " objects");
    std::set<std::string> names;
    std::vector<const json*> probes;
    bool spawn = false, ground = false, worldChild = false;
    // The order of the cases carries meaning. The level's own parts are picked out by name or tag
    // first, and what is left must be a template instance. A Spawn that has a template slips past
    // the first case and is then refused for its reserved name.
    for (const json& ch : children) {
      if (!ch.is_object()) fail("a child is not an object");
      const std::string n = objectName(ch);
      if (!names.insert(n).second) fail("two objects named " + n);
      const std::string tag = ch.contains("tag") ? text(ch["tag"], n + "'s tag", kMaxNameLength) : "";
      const std::string templ = ch.contains("template") ? text(ch["template"], n + "'s template", 128) : "";
      if (n == "Spawn" && templ.empty()) {
        const auto p = position(ch, "Spawn");
        level.spawn = {p[0], p[1]};
        spawn = true;
      } else if (n == "Materials" && templ.empty()) {
        // Written afresh from the world: nothing in it is kept.
      } else if ((n == "FinishZone" || n == "CameraZone") && templ.empty() && tag.empty()) {
        // Set aside until the loop is done, because the finish they are measured from may stand
        // later in the list.
        probes.push_back(&ch);
      } else if (tag == "Ground") {
        if (ground) fail("two grounds");
        ground = true;
        readGround(ch, level);
      } else if (tag == "Checkpoint") {
        if (level.checkpoints.size() >= kMaxCheckpoints)
          fail("more than " + std::to_string(kMaxCheckpoints) + " checkpoints");
        const auto p = position(ch, n);
        // Kept in file order, which becomes the riding order and, in writeLevel, the numbering
        // from Checkpoint1. The z value is checked by position but not kept.
        level.checkpoints.push_back({p[0], p[1]});
      } else if (tag == "ss") {
        if (templ != kFinishTemplate) fail("the finish " + n + " is not the finish line");
        if (level.hasFinish) fail("two finish lines");
        const auto p = position(ch, n);
        level.finish = {p[0], p[1]};
        level.hasFinish = true;
      } else if (n == "World") {
        if (templ != "templates/worlds/" + rules_.worlds[static_cast<std::size_t>(level.world)].name + ".json")
          fail("World is not the template of the level's world (" + templ + ")");
        worldChild = true;
      } else if (!templ.empty()) {
        // Three kinds may be placed: obstacles and scenery the rule book knows, and props of this
        // level's world. A desert prop in a forest level is refused.
        if (!rules_.obstacle(templ) && !rules_.isScenery(templ) && !isProp(templ, level.world))
          fail(n + " is a template levels do not place (" + templ + ")");
        // Placed has no room for additions, so accepting them would lose them on the next write.
        if (ch.contains("components") || ch.contains("children"))
          fail(n + " adds to its template, which levels do not");
        // writeLevel creates objects under these names itself. An obstacle called Checkpoint2
        // would clash with the second checkpoint, and the file would then fail the test for equal
        // names.
        if (n == "Spawn" || n == "Materials" || n == "Ground" || n == "Finish" || n == "World" || n == "FinishZone" ||
            n == "CameraZone" || n.rfind("Checkpoint", 0) == 0)
          fail(n + " is a template under a name the level keeps for its own parts");
        templateExists(templ);
        const auto p = position(ch, n);
        Placed placed{n, templ, p[0], p[1], p[2], 0};
        if (ch.contains("rotation")) {
          const json& r = ch["rotation"];
          // Tilts about x and z must be exactly 0, as Placed stores just the turn about the
          // vertical axis. coordinate also refuses entries that are not numbers, and a turn may
          // lie from -360 to 360.
          if (!r.is_array() || r.size() != 3 || coordinate(r[0], 360, n + " rotation") != 0 ||
              coordinate(r[2], 360, n + " rotation") != 0)
            fail(n + ": a rotation other than about the vertical axis");
          placed.turn = coordinate(r[1], 360, n + " rotation");
        }
        level.objects.push_back(placed);
      } else {
        fail("an object levels do not hold (\"" + n + "\")");
      }
    }
    // Runs after the loop, when the finish is known. A level without a finish line is still
    // accepted here, as long as it brings no probe volumes; Spawn, ground and World are required.
    checkProbes(probes, level);
    if (!spawn) fail("no Spawn");
    if (!ground) fail("no ground");
    if (!worldChild) fail("no World");
    return level;
  }

  // Four whole centisecond times, each medal no faster than the one above it.
  LevelMedals readMedals(const json& c) const {
    LevelMedals m;
    // Pairs each key with the field it fills, so the test for unknown keys and the reading below
    // work from one table.
    const std::pair<const char*, long long*> fields[] = {
        {"bronze", &m.bronze}, {"silver", &m.silver}, {"gold", &m.gold}, {"platinum", &m.platinum}};
    for (const auto& item : c.items()) {
      const std::string& key = item.key();
      if (key != "type" &&
          std::none_of(std::begin(fields), std::end(fields), [&key](const auto& f) { return key == f.first; }))
        fail("LevelMedals holds \"" + key + "\", which levels do not");
    }
    for (const auto& [key, out] : fields) {
      const json& t = member(c, key, "LevelMedals");
      if (!t.is_number_integer() || t.get<long long>() <= 0 || t.get<long long>() > kMaxMedalCentis)
        fail(std::string("LevelMedals' ") + key + " is not a time in centiseconds (1 to " +
             std::to_string(kMaxMedalCentis) + ")");
      *out = t.get<long long>();
    }
    // Equal times are allowed. Platinum 3000, gold 3300, silver 3600 and bronze 4200 pass; a gold
    // of 3700 with that silver does not.
    if (!(m.platinum <= m.gold && m.gold <= m.silver && m.silver <= m.bronze))
      fail("LevelMedals' times are not in order (platinum, gold, silver, bronze: fastest first)");
    return m;
  }

  // A level may carry the finish's probe volumes, but only as the writer derives them.
  void checkProbes(const std::vector<const json*>& probes, const LevelData& level) const {
    if (probes.empty()) return;
    if (!level.hasFinish) fail("a probe volume without a finish line");
    const std::vector<json> want = probeVolumes(level.finish);
    for (const json* p : probes) {
      // parse lets in just these two names, so what is not FinishZone is CameraZone.
      const json& made = (*p)["name"] == want[0]["name"] ? want[0] : want[1];
      // Copies, so that the position can be taken out and the rest compared exactly: one more
      // component or another size is refused. The position is compared apart with a tolerance of
      // 0.002, so 207.501 passes for 207.5 and 207.51 does not.
      json a = *p, b = made;
      const auto pa = position(a, made["name"].get<std::string>());
      a.erase("position");
      b.erase("position");
      const json& pb = made["position"];
      bool placed = true;
      for (std::size_t i = 0; i < 3; ++i) placed = placed && std::fabs(pa[i] - pb[i].get<double>()) < 2e-3;
      if (a != b || !placed) fail(made["name"].get<std::string>() + " is not the probe volume the finish line has");
    }
  }

  void readGround(const json& ch, LevelData& level) const {
    const json* terrain = nullptr;
    if (ch.contains("components") && ch["components"].is_array())
      for (const json& c : ch["components"])
        if (typeOf(c) == "Terrain") terrain = &c;
    // Of the Terrain just the points are used. Bottom, depth and materials are not read, since
    // writeLevel sets them itself.
    if (!terrain) fail("the ground has no Terrain");
    const json& pts = member(*terrain, "points", "the ground");
    if (!pts.is_array()) fail("the ground's points are not a list");
    if (pts.size() < 2) fail("the ground has fewer than two points");
    if (pts.size() > kMaxGroundPoints) fail("the ground has more than " + std::to_string(kMaxGroundPoints) + " points");
    level.ground.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const json& p = pts[i];
      const std::string where = "ground point " + std::to_string(i + 1);
      // The third number may be left out and is ignored when present.
      if (!p.is_array() || p.size() < 2 || p.size() > 3) fail(where + " is not [x, y, z]");
      const Point2 q{coordinate(p[0], kMaxTrackX, where + " x"), coordinate(p[1], kMaxHeight, where + " y")};
      // x must grow strictly, so a vertical step with two points at x = 4 is refused, and groundAt
      // has one height for an x. Written as a negated "greater" so that whatever is not clearly to
      // the right fails.
      if (!level.ground.empty() && !(q.x > level.ground.back().x))
        fail(where + " does not lie right of the one before");
      level.ground.push_back(q);
    }
  }

 private:
  std::string name_;
  const RuleBook& rules_;
  std::string assets_;
};

json vec3(double x, double y, double z) { return json::array({x, y, z}); }

// The material is given as an object path, which is why writeLevel passes the root's name in front
// of it.
json box(const std::string& name, json pos, json scale, const std::string& material) {
  return {{"name", name},
          {"position", std::move(pos)},
          {"scale", std::move(scale)},
          {"components",
           json::array({{{"type", "MeshRenderer"}, {"mesh", "box"}, {"materials", json::array({material})}}})}};
}

json material(const std::string& name, json color, bool unlit) {
  return {{"name", name},
          {"components", json::array({{{"type", "Material"}, {"color", std::move(color)}, {"unlit", unlit}}})}};
}

}  // namespace

LevelData parseLevel(const std::string& text, const std::string& name, const RuleBook& rules,
                     const std::string& assetsDir) {
  // An empty rule book is stopped here because the reader indexes the worlds and names the last
  // one in its messages.
  if (rules.worlds.empty()) throw LevelFileError(name + ": no worlds to check it against");
  try {
    return Reader(name, rules, assetsDir).parse(text);
  } catch (const nlohmann::json::exception& e) {
    // A value of a kind the reader did not expect where it looked: refused like any other fault.
    throw LevelFileError(name + ": " + e.what());
  }
}

std::string readLevelText(const std::string& path) {
  struct stat st {};
  // Asked before opening, because opening a pipe could block and a folder has no text to give.
  if (::stat(path.c_str(), &st) != 0) throw LevelFileError(path + ": cannot be read");
  if (!S_ISREG(st.st_mode)) throw LevelFileError(path + ": not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > kMaxLevelBytes)
    throw LevelFileError(path + ": larger than " + std::to_string(kMaxLevelBytes >> 20) + " MiB");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LevelFileError(path + ": cannot be read");
  // Read at most the limit, even if the file grew since it was measured.
  std::string text(kMaxLevelBytes + 1, '\0');
  // The buffer is one byte larger than the limit, so a file that has grown arrives over the limit
  // and parse refuses it, instead of reading a level cut short.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file sets the stream's fail state, which is expected; gcount tells how much really
  // came.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

LevelData readLevelFile(const std::string& path, const RuleBook& rules, const std::string& assetsDir) {
  return parseLevel(readLevelText(path), path, rules, assetsDir);
}

// root is the level object's name and the start of the paths written below, so renaming the object
// later would break its references. A world index outside the rule book makes at() throw. The
// level is not checked against the rules here.
std::string writeLevel(const LevelData& level, const std::string& root, const RuleBook& rules) {
  const std::string worldName = rules.worlds.at(static_cast<std::size_t>(level.world)).name;
  json children = json::array();
  children.push_back({{"name", "Spawn"}, {"position", vec3(level.spawn.x, level.spawn.y, 0)}});
  children.push_back({{"name", "Materials"},
                      {"children", json::array({material("Pole", json::array({0.92, 0.92, 0.92, 1}), false),
                                                material("FlagRed", json::array({0.9, 0.15, 0.1, 1}), true),
                                                material("FlagGreen", json::array({0.1, 0.85, 0.2, 1}), true)})}});
  // Starts at 0, so ground that stays above it does not count. The body's bottom lies at -12, or 6
  // below the lowest point if that is deeper: a lowest point of -3 keeps -12, one of -10 gives
  // -16.
  double lowest = 0;
  json points = json::array();
  for (const Point2& p : level.ground) {
    points.push_back(vec3(p.x, p.y, 0));
    lowest = std::min(lowest, p.y);
  }
  // The ground borrows its materials from the World child, so that child must keep its name.
  const std::string mats = root + "/World/Materials";
  children.push_back({{"name", "Ground"},
                      {"tag", "Ground"},
                      {"components", json::array({{{"type", "Terrain"},
                                                   {"points", points},
                                                   {"bottom", std::min(kGroundBottom, lowest - 6.0)},
                                                   {"depth", kGroundDepth},
                                                   {"surfaceDepth", 0.5},
                                                   {"surfaceMaterial", mats + "/Surface"},
                                                   {"bodyMaterial", mats + "/Body"}}})}});
  for (std::size_t i = 0; i < level.checkpoints.size(); ++i) {
    // base is the checkpoint's own path, through which its component finds the two flags among its
    // children.
    const std::string n = "Checkpoint" + std::to_string(i + 1), base = root + "/" + n;
    json waiting = box("Waiting", vec3(0, 3.1, 1.2), vec3(0.8, 0.5, 0.05), root + "/Materials/FlagRed");
    waiting["active"] = true;
    json passed = box("Passed", vec3(0, 3.1, 1.2), vec3(0.8, 0.5, 0.05), root + "/Materials/FlagGreen");
    // Both flags have the same place and size, and the level starts with the red one showing.
    passed["active"] = false;
    children.push_back(
        {{"name", n},
         {"tag", "Checkpoint"},
         {"position", vec3(level.checkpoints[i].x, level.checkpoints[i].y, 0)},
         {"components",
          json::array(
              {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", vec3(1, 4, 3)}, {"center", vec3(0, 2, 0)}},
               {{"type", "Checkpoint"},
                {"bike", kBike},
                {"tagToCheck", "Player"},
                {"objectToChange", base + "/Passed"},
                {"ToChangeobject", base + "/Waiting"}}})},
         {"children", json::array({box("Pole", vec3(0, 1.5, 1.2), vec3(0.12, 3.0, 0.12), root + "/Materials/Pole"),
                                   waiting, passed})}});
  }
  if (level.hasFinish)
    children.push_back({{"name", "Finish"},
                        {"template", kFinishTemplate},
                        {"tag", "ss"},
                        {"position", vec3(level.finish.x, level.finish.y, 0)}});
  if (level.hasFinish)
    for (json& v : probeVolumes(level.finish)) children.push_back(std::move(v));
  // Collects the paths of moving parts under the field names the obstacle kinds give. The first
  // obstacle to claim a field keeps it.
  json registry = json::object();
  for (const Placed& p : level.objects) {
    json o = {{"name", p.name}, {"template", p.templ}, {"position", vec3(p.x, p.y, p.z)}};
    // Left out when 0, which the reader takes a missing rotation to mean.
    if (p.turn != 0) o["rotation"] = vec3(0, p.turn, 0);
    children.push_back(std::move(o));
    // The moving parts the level's animation_controller names; the rules keep one per part.
    if (const ObstacleKind* k = rules.obstacle(p.templ))
      for (const auto& [field, part] : k->registry)
        if (!registry.contains(field)) registry[field] = root + "/" + p.name + "/" + part;
  }
  children.push_back({{"name", "World"}, {"template", "templates/worlds/" + worldName + ".json"}});
  json components = json::array({{{"type", "StuntCourse"}, {"area", level.world}}});
  // The type goes in after this test; set earlier, it would make the registry look filled and give
  // a level without moving parts an empty controller.
  if (!registry.empty()) {
    registry["type"] = "animation_controller";
    components.push_back(registry);
  }
  if (level.medals)
    components.push_back({{"type", kMedalsType},
                          {"bronze", level.medals->bronze},
                          {"silver", level.medals->silver},
                          {"gold", level.medals->gold},
                          {"platinum", level.medals->platinum}});
  const json doc = {
      {"objects",
       json::array(
           {{{"name", root}, {"position", vec3(0, 0, 0)}, {"components", components}, {"children", children}}})}};
  // The library keeps object keys sorted, so equal levels give equal text; the indent is one
  // space.
  return doc.dump(1) + "\n";
}

}  // namespace sl::game::levels
