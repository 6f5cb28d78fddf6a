// No respawn a player cannot get past: from the start and from every checkpoint (reached by the
// level's proof ride), a rider who only holds the gas and presses C after a crash either gets
// to the finish or the place where he keeps crashing has a cue sign before it that says how to
// ride it. Played on the real levels with the real bike.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/scripted_input.h"
#include "game/riding/callouts.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/course/rider_population.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
const fs::path kLevels = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels";

std::string levelName(int n, const char* pattern) {
  char name[48];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct LevelFacts {
  int checkpoints = 0;
  std::vector<double> cues;  // x of each cue sign
};

LevelFacts factsOf(int level) {
  const nlohmann::json root =
      nlohmann::json::parse(readFile(kLevels / levelName(level, "level_%02d.json")))["objects"][0];
  LevelFacts f;
  for (const auto& ch : root["children"]) {
    f.checkpoints += ch.value("tag", "") == "Checkpoint";
    if (ch.value("template", "").rfind("templates/obstacles/cue_", 0) == 0) f.cues.push_back(ch["position"][0]);
  }
  return f;
}

struct Start {
  int level;
  int checkpoint;  // 0: the start line
};

std::vector<Start> starts() {
  std::vector<Start> out;
  for (int n = 1; fs::exists(kLevels / levelName(n, "level_%02d.json")); ++n)
    for (int k = 0; k <= factsOf(n).checkpoints; ++k) out.push_back({n, k});
  return out;
}

class FromEveryCheckpoint : public ::testing::TestWithParam<Start> {};

TEST_P(FromEveryCheckpoint, HeldGasGetsPastWhatComesNextOrASignSaysHow) {
  const Start s = GetParam();
  PopulationOptions o;
  o.level = s.level;
  o.fromCheckpoint = s.checkpoint;
  if (s.checkpoint > 0) o.proofScript = readFile(kLevels / "proofs" / levelName(s.level, "level_%02d.txt"));
  o.maxSeconds = 150;
  o.stopAfterSameCrashes = 3;
  const PopulationRide ride = rideSimpleRider({RiderKind::HoldGas, 0}, o);
  ASSERT_TRUE(ride.handedOver) << "the proof ride passes checkpoint " << s.checkpoint;
  // Where the rider keeps meeting his end: stuck in a pit, or a crash that repeats.
  const double endX = ride.stuck ? ride.stuckX : ride.sameCrashX;
  // A sign warns of the obstacle it stands before: its lead and the obstacle's length.
  bool cued = false;
  for (double x : factsOf(s.level).cues) cued |= x < endX && endX - x < 100;
  if (ride.finished) return;
  // Held gas rides the same way each time it comes back: a crash it cannot get past repeats.
  if (ride.stuck) {
    EXPECT_TRUE(cued) << "held gas is stuck at x=" << ride.stuckX << ", and no sign before it";
    return;
  }
  ASSERT_GE(ride.sameCrashRun, 2) << "gave up without a repeated crash, furthest x=" << ride.furthestX;
  EXPECT_TRUE(cued) << "held gas crashes " << ride.sameCrashRun << " times in a row at x=" << ride.sameCrashX
                    << " after coming back at checkpoint " << ride.sameCrashCheckpoint << ", and no sign before it";
}

INSTANTIATE_TEST_SUITE_P(Levels, FromEveryCheckpoint, ::testing::ValuesIn(starts()), [](const auto& info) {
  return levelName(info.param.level, "Level%02d") + "From" + std::to_string(info.param.checkpoint);
});

// The sign before level 5's ladder warns once: its callout comes up as the bike passes the sign,
// well before the ladder's pit where a bike at full gas ends.
TEST(CueSign, WarnsWithACalloutTheFirstTimeTheBikePassesIt) {
  const LevelFacts facts = factsOf(5);
  ASSERT_EQ(facts.cues.size(), 1u);
  const double signX = facts.cues[0];
  auto gas = std::make_shared<ScriptedInput>(ScriptedInput::parse("0 keydown Up\n", "gas"));
  CourseRide ride({"Level1", 5}, gas);
  int warnings = 0;
  bool wasWarning = false;
  double warnedAt = 0;
  while (ride.frameCount() < 60 * 20 && !ride.crashed()) {
    ride.frame();
    const Callouts* c = Callouts::inst.get();
    ASSERT_NE(c, nullptr);
    const bool warning = c->showing() && c->kind() == CalloutKind::Warning;
    if (warning && !wasWarning) {
      ++warnings;
      warnedAt = ride.position().x;
      EXPECT_NE(c->words().find("SLOW"), std::string::npos) << c->words();
    }
    wasWarning = warning;
  }
  ASSERT_TRUE(ride.crashed()) << "held gas drops into the ladder's pit";
  EXPECT_EQ(warnings, 1);
  EXPECT_GT(warnedAt, signX - 3);
  EXPECT_LT(warnedAt, signX + 20) << "the callout comes at the sign, well before the pit";
}

// No level is beyond every simple strategy: holding the gas, pulsing it or tapping the leans
// finishes each of them.
class EveryLevelSimply : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevelSimply, APlainStrategyFinishesIt) {
  PopulationOptions o;
  o.level = GetParam();
  std::string tried;
  for (const SimpleRider& r : riderPopulation(0)) {
    const PopulationRide ride = rideSimpleRider(r, o);
    if (ride.finished) return;
    tried += " " + r.name() + " stops at x=" + std::to_string(static_cast<int>(ride.furthestX)) + ";";
  }
  ADD_FAILURE() << "level " << GetParam() << ":" << tried;
}

std::vector<int> levelNumbers() {
  std::vector<int> out;
  for (int n = 1; fs::exists(kLevels / levelName(n, "level_%02d.json")); ++n) out.push_back(n);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevelSimply, ::testing::ValuesIn(levelNumbers()),
                         [](const auto& info) { return levelName(info.param, "Level%02d"); });

// The first level teaches: most of the random riders finish it without a single crash.
TEST(RiderPopulation, MostRandomRidersFinishLevelOneWithoutACrash) {
  PopulationOptions o;
  o.level = 1;
  o.maxSeconds = 60;
  int clean = 0, riders = 0;
  for (const SimpleRider& r : riderPopulation(20)) {
    if (r.kind != RiderKind::Random) continue;
    ++riders;
    const PopulationRide ride = rideSimpleRider(r, o);
    clean += ride.finished && ride.crashes == 0;
  }
  EXPECT_GE(clean * 2, riders) << clean << " of " << riders;
}

// The difficulty curve: how many of the twenty random riders finish each level (pressing C as
// often as they like, within 150 s) falls from nearly all in the forest to a few on the last
// snow level. Each level keeps to its band; a change that makes a level much easier or harder
// than its place in the order shows here.
struct Band {
  int level, least, most;
};

class DifficultyCurve : public ::testing::TestWithParam<Band> {};

TEST_P(DifficultyCurve, TheRandomRidersWhoFinishStayInTheLevelsBand) {
  const Band b = GetParam();
  PopulationOptions o;
  o.level = b.level;
  int finished = 0;
  std::string who;
  for (const SimpleRider& r : riderPopulation(20)) {
    if (r.kind != RiderKind::Random) continue;
    const PopulationRide ride = rideSimpleRider(r, o);
    finished += ride.finished;
    who += ride.finished ? " +" : " -";
  }
  EXPECT_GE(finished, b.least) << "level " << b.level << ":" << who;
  EXPECT_LE(finished, b.most) << "level " << b.level << ":" << who;
}

// At least half finish the first level; the forest and desert stay open to most, the desert
// finale and the snow close in: the last level is for the few. Each band is the measured count
// (docs/difficulty.md) with room for a rider or two either way.
INSTANTIATE_TEST_SUITE_P(Levels, DifficultyCurve,
                         ::testing::Values(Band{1, 16, 20}, Band{2, 16, 20}, Band{3, 16, 20}, Band{4, 16, 20},
                                           Band{5, 15, 20}, Band{6, 16, 20}, Band{7, 16, 20}, Band{8, 14, 19},
                                           Band{9, 11, 17}, Band{10, 12, 18}, Band{11, 10, 16}, Band{12, 3, 9}),
                         [](const auto& info) { return levelName(info.param.level, "Level%02d"); });

// The population is seeded: the same rider rides the same way, another seed differently.
TEST(RiderPopulation, ARandomRiderRidesTheSameEachTimeAndSeedsDiffer) {
  PopulationOptions o;
  o.level = 3;
  o.maxSeconds = 40;
  const PopulationRide a = rideSimpleRider({RiderKind::Random, 7}, o);
  const PopulationRide b = rideSimpleRider({RiderKind::Random, 7}, o);
  EXPECT_EQ(a.seconds, b.seconds);
  EXPECT_EQ(a.crashes, b.crashes);
  EXPECT_EQ(a.furthestX, b.furthestX);
  bool differ = false;
  for (unsigned seed = 1; seed <= 4 && !differ; ++seed) {
    const PopulationRide c = rideSimpleRider({RiderKind::Random, seed}, o);
    differ |= c.seconds != a.seconds || c.furthestX != a.furthestX || c.crashes != a.crashes;
  }
  EXPECT_TRUE(differ) << "the seed changes nothing";
}

}  // namespace
}  // namespace sl::game
