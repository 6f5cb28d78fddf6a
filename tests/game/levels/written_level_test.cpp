// The level writer against the real game: what it writes for a shipped level is what the
// generator wrote, and the game rides it to the finish with that level's proof ride.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/scripted_input.h"
#include "game/levels/level_file.h"
#include "game/levels/level_profile.h"
#include "game/stunt/course/course_ride.h"

namespace sl::game::levels {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kAssets = fs::path(STUNTLINE_SOURCE_DIR) / "assets";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string levelName(int n) {
  char b[32];
  std::snprintf(b, sizeof b, "level_%02d", n);
  return b;
}

// The generator rounds the ground body's floor; the writer keeps it exact.
void roundFloors(json& j) {
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) {
      if (k == "bottom" && v.is_number()) v = std::round(v.get<double>() * 1000) / 1000;
      roundFloors(v);
    }
  } else if (j.is_array()) {
    for (json& v : j) roundFloors(v);
  }
}

TEST(WrittenLevel, IsWhatTheGeneratorWroteForEveryShippedLevel) {
  const RuleBook rules = test::shippedRules();
  for (int n = 1; fs::exists(kAssets / "levels" / (levelName(n) + ".json")); ++n) {
    const fs::path f = kAssets / "levels" / (levelName(n) + ".json");
    json shipped = json::parse(slurp(f));
    const std::string root = shipped["objects"][0]["name"];
    json written = json::parse(writeLevel(readLevelFile(f.string(), rules, kAssets.string()), root, rules));
    roundFloors(shipped);
    roundFloors(written);
    EXPECT_EQ(written, shipped) << f.filename() << ": " << json::diff(shipped, written).dump().substr(0, 600);
  }
}

// An assets folder that is the real one except that levels/ holds the writer's copy of one level.
struct Assets {
  fs::path root;
  explicit Assets(int level) {
    const RuleBook rules = test::shippedRules();
    root = fs::temp_directory_path() / ("written-level-" + std::to_string(::getpid()));
    fs::create_directories(root / "levels");
    for (const auto& e : fs::directory_iterator(kAssets))
      if (e.path().filename() != "levels") fs::create_symlink(e.path(), root / e.path().filename());
    for (const auto& e : fs::directory_iterator(kAssets / "levels"))
      if (e.path().filename() != levelName(level) + ".json")
        fs::create_symlink(e.path(), root / "levels" / e.path().filename());
    const fs::path shipped = kAssets / "levels" / (levelName(level) + ".json");
    const std::string rootName = json::parse(slurp(shipped))["objects"][0]["name"];
    std::ofstream(root / "levels" / (levelName(level) + ".json"))
        << writeLevel(readLevelFile(shipped.string(), rules, kAssets.string()), rootName, rules);
  }
  ~Assets() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

TEST(WrittenLevel, TheGameRidesItToTheFinishWithTheLevelsProof) {
  // A desert level: moving parts named by the animation_controller, pits under bridges.
  constexpr int kLevel = 5;
  const Assets assets(kLevel);
  const std::string proof = levelName(kLevel) + ".txt";
  auto script =
      std::make_shared<ScriptedInput>(ScriptedInput::parse(slurp(kAssets / "levels" / "proofs" / proof), proof));
  CourseRideOptions o;
  o.level = kLevel;
  o.assetsDir = assets.root.string();
  CourseRide ride(o, script);
  bool crashed = false;
  while (ride.frameCount() < 60 * 135 && !ride.finished()) {
    ride.frame();
    crashed = crashed || ride.crashed();
  }
  EXPECT_TRUE(ride.finished()) << "stopped at x=" << ride.position().x;
  EXPECT_FALSE(crashed);
}

}  // namespace
}  // namespace sl::game::levels
