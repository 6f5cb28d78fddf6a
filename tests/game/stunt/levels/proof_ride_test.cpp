// Every stunt level is finishable: its committed proof ride, played headless on the gameplay
// scene with the default bike, reaches the finish and opens the complete dialog. The respawn
// rides crash after a checkpoint, come back there with C and still finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/scripted_input.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/course/course_ride.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
const fs::path kLevels = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels";
constexpr double kFrameTime = 1.0 / 60.0;
// A good rider finishes inside two minutes; the proof may add the start countdown.
constexpr double kLongestRide = 125.0;
// The bike is held at the spawn through the four-step countdown.
constexpr double kCountdown = 4.0;

struct Proof {
  int level = 0;
  std::string file;
  bool respawn = false;
};

void PrintTo(const Proof& p, std::ostream* os) { *os << p.file; }

std::string levelFile(int n, const char* pattern) {
  char name[48];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

int levelCount() {
  int n = 0;
  while (fs::exists(kLevels / levelFile(n + 1, "level_%02d.json"))) ++n;
  return n;
}

std::vector<Proof> proofs() {
  std::vector<Proof> out;
  for (int n = 1; n <= levelCount(); ++n) {
    out.push_back({n, levelFile(n, "level_%02d.txt"), false});
    if (fs::exists(kLevels / "proofs" / levelFile(n, "level_%02d_respawn.txt")))
      out.push_back({n, levelFile(n, "level_%02d_respawn.txt"), true});
  }
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProofRides, EveryLevelHasOneAndTwoLevelsOrMoreHaveARespawnRide) {
  const int levels = levelCount();
  ASSERT_GE(levels, 12);
  int respawns = 0;
  for (int n = 1; n <= levels; ++n) {
    EXPECT_TRUE(fs::exists(kLevels / "proofs" / levelFile(n, "level_%02d.txt"))) << "level " << n;
    respawns += fs::exists(kLevels / "proofs" / levelFile(n, "level_%02d_respawn.txt"));
  }
  EXPECT_GE(respawns, 2);
}

// What happened on the way, frame by frame.
struct RideLog {
  bool finished = false;
  double finishTime = 0;
  int crashes = 0;
  int bikes = 0;  // distinct bikes ridden: a respawn makes a new one
  bool crashBeforeFinish = false;
  std::set<std::string> checkpoints;  // passed, by name
  int area = -1;
  std::vector<double> checkpointTimes;  // when each checkpoint was first passed
  double longestAir = 0;
  int score = 0;  // the running score at the finish: flips landed                // seconds, the longest stretch with
                  // the rear wheel off the ground
};

RideLog play(const Proof& p) {
  const std::string text = readFile(kLevels / "proofs" / p.file);
  auto script = std::make_shared<ScriptedInput>(ScriptedInput::parse(text, p.file));
  CourseRideOptions o;
  o.level = p.level;
  o.vehicle = 0;
  o.frameTime = kFrameTime;
  CourseRide ride(o, script);
  RideLog log;
  const Motorcycle_Controller* lastBike = nullptr;
  bool wasCrashed = false;
  int airFrames = 0;
  // Bounded in frames: a frozen scene (an end dialog) hardly advances scaled time.
  const auto maxFrames = static_cast<std::int64_t>((kLongestRide + 10) / kFrameTime);
  while (ride.frameCount() < maxFrames) {
    ride.frame();
    if (const Motorcycle_Controller* b = ride.bike(); b && b != lastBike) {
      lastBike = b;
      ++log.bikes;
    }
    if (Object* cp = Checkpoint::lastPoint.get())
      if (log.checkpoints.insert(cp->name).second) log.checkpointTimes.push_back(ride.frameCount() * kFrameTime);
    if (const Motorcycle_Controller* b = ride.bike(); b && b->inAir()) {
      airFrames++;
      log.longestAir = std::max(log.longestAir, airFrames * kFrameTime);
    } else {
      airFrames = 0;
    }
    if (ride.finished()) {
      log.finished = true;
      log.finishTime = static_cast<double>(ride.frameCount()) * kFrameTime;
      log.area = GameConstant::area;
      log.score = Motorcycle_Controller::score;
      break;
    }
    if (ride.crashed() && !wasCrashed) {
      ++log.crashes;
      log.crashBeforeFinish = true;
    }
    wasCrashed = ride.crashed();
  }
  return log;
}

// The level file's own word on its checkpoints and its world.
struct LevelFacts {
  int checkpoints = 0;
  int area = -1;
  std::vector<double> checkpointTimes;  // when each checkpoint was first passed
  double longestAir = 0;                // seconds, the longest stretch with the rear wheel off the ground
};

LevelFacts facts(int level) {
  std::ifstream in(kLevels / levelFile(level, "level_%02d.json"));
  const nlohmann::json root = nlohmann::json::parse(in)["objects"][0];
  LevelFacts f;
  for (const auto& c : root["components"])
    if (c["type"] == "StuntCourse") f.area = c.value("area", 0);
  for (const auto& ch : root["children"]) f.checkpoints += ch.value("tag", "") == "Checkpoint";
  return f;
}

class ProofRide : public ::testing::TestWithParam<Proof> {};

TEST_P(ProofRide, ReachesTheFinishAndOpensTheCompleteDialog) {
  const Proof& p = GetParam();
  const RideLog log = play(p);
  ASSERT_TRUE(log.finished) << p.file << " does not reach the finish";
  EXPECT_LE(log.finishTime, kLongestRide);
  const LevelFacts level = facts(p.level);
  EXPECT_EQ(log.area, level.area) << "the level sets its world";
  if (p.respawn) {
    EXPECT_EQ(log.crashes, 1) << "one crash on purpose";
    EXPECT_EQ(log.bikes, 2) << "the respawn brings a new bike at the checkpoint";
  } else {
    EXPECT_FALSE(log.crashBeforeFinish);
    EXPECT_EQ(log.bikes, 1);
    EXPECT_EQ(static_cast<int>(log.checkpoints.size()), level.checkpoints) << "every checkpoint passed";
    // Checkpoints every 25 s of riding or less: the proof rides no faster than a good rider,
    // so a stretch it rides within 25 s is no longer for anyone.
    double from = kCountdown;
    std::vector<double> marks = log.checkpointTimes;
    marks.push_back(log.finishTime);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_LE(marks[i] - from, 25.0) << "stretch " << i + 1 << " of " << p.file;
      from = marks[i];
    }
    EXPECT_GE(log.longestAir, 1.2) << "a jump with air time for a full turn";
    // Length: the first four levels take a good ride 20-35 s, the later ones about a minute.
    const double riding = log.finishTime - kCountdown;
    if (p.level <= 4) {
      EXPECT_GE(riding, 20.0) << p.file;
      EXPECT_LE(riding, 35.0) << p.file;
    } else {
      EXPECT_LE(riding, 65.0) << p.file;
    }
    // Past the forest the jumps are built for flips: the proof lands at least one.
    if (level.area >= 1) {
      EXPECT_GT(log.score, 0) << "no flip landed";
    }
  }
}

std::string proofName(const ::testing::TestParamInfo<Proof>& info) {
  char name[48];
  std::snprintf(name, sizeof name, "Level%02d%s", info.param.level, info.param.respawn ? "Respawn" : "");
  return name;
}

INSTANTIATE_TEST_SUITE_P(ProofRides, ProofRide, ::testing::ValuesIn(proofs()), proofName);

}  // namespace
}  // namespace sl::game
