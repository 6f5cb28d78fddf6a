// The committed stunt levels: written by their generator, shaped as the gameplay scene expects
// (one root, spawn, ground, checkpoints, finish, world), and laid out by the design rules the
// worlds teach with (climbs, gaps, landings, run-ups after checkpoints).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the level JSON files straight from the source tree, without starting the engine, and
// checks them as data. readLevel reduces each file to a Level: the raw root object plus the ground
// line, checkpoint positions and finish position. Tests over the whole set load all levels at
// once, while the EveryLevel fixture loads one level per parameter so that a failure names its
// level. The design limits are picked by the level's area.
const fs::path kRoot = STUNTLINE_SOURCE_DIR;
// Indexed by area, 0 forest, 1 desert and 2 snow, as are the three limit tables below; the names
// also form the world template's path.
const char* const kWorlds[] = {"forest", "desert", "snow"};
// Per world: longest gap (m), steepest climb (degrees), whether drop faces are allowed.
constexpr double kMaxGap[] = {6.0, 12.0, 25.0};
constexpr double kMaxClimb[] = {30.0, 35.0, 40.0};
constexpr bool kDropFaces[] = {false, false, true};

// Counts up from 1 and stops at the first missing number, so files 01, 02 and 04 give two levels.
// Position i in the result is therefore level i + 1.
std::vector<fs::path> levelFiles() {
  std::vector<fs::path> files;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", n);
    const fs::path p = kRoot / "assets" / "levels" / name;
    if (!fs::exists(p)) break;
    files.push_back(p);
  }
  return files;
}

// A missing or malformed file makes the parser throw, which gtest reports as a failure of the
// running test.
json readJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// The result points into obj, so obj must outlive it. Null means there is no such component; with
// duplicates the first one wins.
const json* component(const json& obj, const std::string& type) {
  if (!obj.contains("components")) return nullptr;
  for (const json& c : obj["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// An area of -1 means that no StuntCourse was found. Ground holds x and y pairs in file order,
// which heightAt and the slope checks rely on; checkpoints are sorted x positions.
struct Level {
  int number = 0;
  std::string file;
  json root;
  int area = -1;
  std::vector<std::pair<double, double>> ground;
  std::vector<double> checkpoints;
  double finishX = 0;
};

Level readLevel(int number, const fs::path& p) {
  Level l;
  l.number = number;
  l.file = p.filename().string();
  const json doc = readJson(p);
  EXPECT_EQ(doc["objects"].size(), 1u) << l.file << ": exactly one root object";
  l.root = doc["objects"][0];
  // A StuntCourse without an area value counts as 0, forest; only a missing component leaves the
  // -1.
  if (const json* c = component(l.root, "StuntCourse")) l.area = c->value("area", 0);
  for (const json& ch : l.root["children"]) {
    if (const json* t = component(ch, "Terrain"))
      for (const json& pt : (*t)["points"]) l.ground.emplace_back(pt[0].get<double>(), pt[1].get<double>());
    if (ch.value("tag", "") == "Checkpoint") l.checkpoints.push_back(ch["position"][0].get<double>());
    if (ch.value("tag", "") == "ss") l.finishX = ch["position"][0].get<double>();
  }
  // File order of children doesn't matter after this, and back() is the checkpoint furthest along
  // the track.
  std::sort(l.checkpoints.begin(), l.checkpoints.end());
  return l;
}

std::vector<Level> allLevels() {
  std::vector<Level> out;
  const auto files = levelFiles();
  for (std::size_t i = 0; i < files.size(); ++i) out.push_back(readLevel(static_cast<int>(i) + 1, files[i]));
  return out;
}

// Interpolates on the first segment whose right end reaches x: between (0, 0) and (10, 5), x = 4
// gives 2. Past the last point the last height holds, left of the first point the first segment's
// slope is extended, and without ground the result is 0.
double heightAt(const Level& l, double x) {
  for (std::size_t i = 1; i < l.ground.size(); ++i)
    if (l.ground[i].first >= x) {
      const auto [x0, y0] = l.ground[i - 1];
      const auto [x1, y1] = l.ground[i];
      return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
    }
  return l.ground.empty() ? 0 : l.ground.back().second;
}

// The program on PATH, as a shell would find it (the process helper takes a full path).
std::string onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    // Without a further colon, find returns npos, which min cuts to the string's end. For
    // "/usr/bin:/bin" the ends are 8 and 13, and then start is 14 and the loop stops.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
    // An empty entry is skipped, since joining it would give a bare relative name that is looked
    // up in the working directory.
    if (!dirs.substr(start, end - start).empty() && fs::exists(candidate)) return candidate.string();
    start = end + 1;
  }
  return program;
}

TEST(LevelFiles, TheCommittedFilesAreWhatTheGeneratorWrites) {
  // The generator does the comparison itself in its --check mode; the test only looks at the exit
  // code and prints the error text on failure.
  const auto r = test::run({onPath("python3"), (kRoot / "tools" / "levels" / "make_levels.py").string(), "--check",
                            "--checker", std::string(STUNTLINE_BUILD_DIR) + "/tools/check_level"},
                           120);
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(LevelFiles, TwelveOrMoreLevelsFourPerWorldInWorldOrder) {
  const auto levels = allLevels();
  ASSERT_GE(levels.size(), 12u);
  std::map<int, int> perWorld;
  int previous = 0;
  for (const Level& l : levels) {
    // These two are fatal because the world order and the counts below make sense only for areas 0
    // to 2.
    ASSERT_GE(l.area, 0) << l.file << ": no StuntCourse";
    ASSERT_LE(l.area, 2) << l.file;
    EXPECT_GE(l.area, previous) << l.file << ": worlds come in order forest, desert, snow";
    previous = l.area;
    ++perWorld[l.area];
  }
  // Indexing the map creates a zero for a world without levels, so an absent world fails here too.
  for (int w = 0; w < 3; ++w) EXPECT_GE(perWorld[w], 4) << kWorlds[w];
}

TEST(LevelFiles, TogetherTheLevelsUseEveryObstacleTemplate) {
  std::set<std::string> used;
  for (const Level& l : allLevels())
    for (const json& ch : l.root["children"])
      if (ch.contains("template")) used.insert(ch["template"].get<std::string>());
  int templates = 0;
  for (const auto& e : fs::directory_iterator(kRoot / "assets" / "templates" / "obstacles")) {
    if (e.path().extension() != ".json") continue;
    ++templates;
    // Levels name templates relative to the assets folder, so the path is rebuilt in that form to
    // match their strings exactly.
    const std::string rel = "templates/obstacles/" + e.path().filename().string();
    EXPECT_TRUE(used.count(rel)) << "no level uses " << rel;
  }
  // Keeps the test from passing on a nearly empty folder, where the loop would have little to
  // check.
  EXPECT_GT(templates, 10);
}

TEST(LevelFiles, ForestGroundIsFlatterThanTenDegreesForNearlyHalfItsLengthOrMore) {
  int forest = 0;
  for (const Level& l : allLevels()) {
    if (l.area != 0) continue;
    ++forest;
    double total = 0, flat = 0;
    for (std::size_t i = 1; i < l.ground.size(); ++i) {
      const double dx = l.ground[i].first - l.ground[i - 1].first;
      const double dy = l.ground[i].second - l.ground[i - 1].second;
      total += dx;
      // The absolute value makes descents count like climbs. Segments weigh by horizontal length:
      // 50 m flat and 50 m at 20 degrees give 0.5, which passes.
      if (std::fabs(std::atan2(dy, dx)) * 180 / M_PI < 10) flat += dx;
    }
    EXPECT_GE(flat / total, 0.45) << l.file;
  }
  EXPECT_GE(forest, 4);
}

// The parameter is the level number, counted from 1, while the file list counts from 0. The file
// is read afresh for each test.
class EveryLevel : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const auto files = levelFiles();
    level = readLevel(GetParam(), files.at(static_cast<std::size_t>(GetParam() - 1)));
  }
  Level level;
};

TEST_P(EveryLevel, HasTheRootAndChildrenTheGameplaySceneUses) {
  char name[16];
  std::snprintf(name, sizeof name, "Level_%02d", level.number);
  EXPECT_EQ(level.root.value("name", ""), name);
  if (level.root.contains("position")) {
    // Child positions are read as level coordinates without adding the root's, so a moved root
    // would put them out of step.
    EXPECT_EQ(level.root["position"], json::array({0, 0, 0}));
  }
  std::map<std::string, int> byName;
  int terrains = 0, finishes = 0, worlds = 0;
  for (const json& ch : level.root["children"]) {
    ++byName[ch.value("name", "")];
    if (component(ch, "Terrain")) {
      ++terrains;
      EXPECT_EQ(ch.value("tag", ""), "Ground") << "the bike's ground probe looks for this tag";
    }
    if (ch.value("tag", "") == "Checkpoint") {
      const json* c = component(ch, "Checkpoint");
      ASSERT_NE(c, nullptr) << ch.value("name", "");
      EXPECT_EQ(c->value("tagToCheck", ""), "Player");
      EXPECT_TRUE(fs::exists(kRoot / "assets" / c->value("bike", ""))) << c->value("bike", "");
    }
    if (ch.value("tag", "") == "ss") {
      ++finishes;
      EXPECT_EQ(ch.value("template", ""), "templates/obstacles/finish_line.json");
    }
    if (ch.value("name", "") == "World") {
      ++worlds;
      EXPECT_EQ(ch.value("template", ""), std::string("templates/worlds/") + kWorlds[level.area] + ".json");
    }
    if (ch.contains("template")) {
      EXPECT_TRUE(fs::exists(kRoot / "assets" / ch["template"].get<std::string>())) << ch["template"];
    }
  }
  EXPECT_EQ(byName["Spawn"], 1);
  EXPECT_GE(terrains, 1);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(worlds, 1);
  EXPECT_GE(level.checkpoints.size(), 2u);
  // Catches duplicate names, which would make a lookup by name ambiguous; children without a name
  // share the empty one, so two of them fail as well.
  for (auto& [n, count] : byName) EXPECT_EQ(count, 1) << "two children named " << n;
}

TEST_P(EveryLevel, ClimbsGapsAndLandingsStayWithinTheWorldsLimits) {
  const int w = level.area;
  ASSERT_GE(level.ground.size(), 2u);
  const auto& g = level.ground;
  for (std::size_t i = 1; i < g.size(); ++i) {
    const double dx = g[i].first - g[i - 1].first, dy = g[i].second - g[i - 1].second;
    ASSERT_GT(dx, 0) << "x runs left to right";
    // Shorter rising segments count as faces, not climbs. In the forest a 3 m rise over 5 m is
    // 30.96 degrees and fails against 30.5.
    if (dx >= 0.5 && dy > 0) {
      EXPECT_LE(std::atan2(dy, dx) * 180 / M_PI, kMaxClimb[w] + 0.5) << "climb at x=" << g[i - 1].first;
    }
    // A steep face down is the start of a gap when a face back up follows; otherwise a drop.
    if (dx < 0.5 && dy < -1.0) {
      const double takeOffX = g[i - 1].first, takeOffY = g[i - 1].second;
      std::size_t j = i + 1;
      // Looks for the next face back up, at most 40 m on. That is beyond the longest allowed gap,
      // 25 m, so an overlong gap is still reported as a gap. With points (20, 5), (20.1, 0),
      // (25.8, 0), (25.9, 4.5) the search stops at the last one: a 5.9 m gap landing 0.5 m lower,
      // fine in the forest.
      while (j < g.size() && !(g[j].first - g[j - 1].first < 0.5 && g[j].second - g[j - 1].second > 1.0) &&
             g[j].first - takeOffX < 40)
        ++j;
      // The search also ends at the last point or at the distance limit, so both are tested again
      // to tell a gap from a drop.
      const bool gap = j < g.size() && g[j].first - takeOffX < 40;
      if (gap) {
        EXPECT_LE(g[j].first - takeOffX, kMaxGap[w] + 1e-3) << "gap at x=" << takeOffX;
        EXPECT_LE(g[j].second, takeOffY + 1e-3) << "the landing of the gap at x=" << takeOffX << " is above it";
      } else {
        EXPECT_TRUE(kDropFaces[w]) << "a drop face at x=" << takeOffX << " before the snow world";
      }
    }
  }
}

TEST_P(EveryLevel, EachCheckpointHasAFlatRunUpAndTheFinishComesLast) {
  for (double c : level.checkpoints) {
    const double y = heightAt(level, c);
    // Samples every half metre against the height at the checkpoint itself, so a slow slope adds
    // up and fails once it is more than 5 cm off.
    for (double x = c; x <= c + 20.0; x += 0.5)
      ASSERT_NEAR(heightAt(level, x), y, 0.05) << "20 m of level ground after the checkpoint at x=" << c;
  }
  ASSERT_FALSE(level.checkpoints.empty());
  // Together with the next check this puts the end of the ground beyond the last run-up, so those
  // samples lie on real ground and not on heightAt's held last height.
  EXPECT_GT(level.finishX, level.checkpoints.back() + 20.0);
  EXPECT_LT(level.finishX, level.ground.back().first);
  EXPECT_LE(level.ground.front().first, 0.0) << "ground under the spawn";
}

// gtest wants unique suffixes of plain letters and digits, so level 7 becomes Level07.
std::string levelName(const ::testing::TestParamInfo<int>& info) {
  char name[16];
  std::snprintf(name, sizeof name, "Level%02d", info.param);
  return name;
}

std::vector<int> levelNumbers() {
  std::vector<int> n;
  for (std::size_t i = 1; i <= levelFiles().size(); ++i) n.push_back(static_cast<int>(i));
  return n;
}

// The numbers are collected when gtest registers its tests, so a newly added level file gets all
// three EveryLevel tests without a change here.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(levelNumbers()), levelName);

}  // namespace
}  // namespace sl::game
