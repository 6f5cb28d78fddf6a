// The computer opponent rides every race level to the finish at each difficulty, headless, on
// the real physics; it is slower the easier it is set; a plain scripted ride beats the easy
// opponent on both race tracks; it never runs into the crossing traffic.
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "race_fixture.h"

namespace sl::game::testing {
namespace {

struct RideResult {
  bool finished = false;
  double seconds = 0;
  int crashes = 0;
};

RideResult rideOpponent(int level, int difficulty) {
  RaceRun r({.mode = level >= 10 ? kModeRaceLevels : kModeRaceLevels,
             .level = level,
             .difficulty = difficulty,
             .withSound = false});
  r.startRace();
  OpponentRider& o = r.opponent();
  EXPECT_EQ(o.pace().speedScale, opponentPace(difficulty).speedScale);
  for (int i = 0; i < 150 && !o.finished(); ++i) r.engine->runFor(1.0);
  return {o.finished(), o.finishTime(), o.crashes()};
}

// One case per level, so that the levels ride in parallel; the three difficulties of a level
// are compared within its case.
class OpponentRide : public ::testing::TestWithParam<int> {};

TEST_P(OpponentRide, FinishesEveryLevelAtEachDifficultyAndIsSlowerWhenEasier) {
  const int level = GetParam();
  std::map<int, RideResult> row;
  for (int difficulty : {0, 1, 2}) {
    const RideResult res = rideOpponent(level, difficulty);
    row[difficulty] = res;
    EXPECT_TRUE(res.finished) << "level " << level << " difficulty " << difficulty;
    EXPECT_LE(res.crashes, 1) << "level " << level << " difficulty " << difficulty;
  }
  std::printf("level | easy s (crashes) | normal s | expert s\n");
  std::printf("%5d | %6.1f (%d) | %6.1f (%d) | %6.1f (%d)\n", level, row[0].seconds, row[0].crashes, row[1].seconds,
              row[1].crashes, row[2].seconds, row[2].crashes);
  EXPECT_GT(row[0].seconds, row[1].seconds) << "level " << level;
  EXPECT_GT(row[1].seconds, row[2].seconds) << "level " << level;
}

INSTANTIATE_TEST_SUITE_P(Race, OpponentRide, ::testing::Range(1, 12),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Holding the throttle with a little lean to keep the bike level: a new player's ride.
TEST(OpponentRide, AScriptedPlayerRideBeatsTheEasyOpponentOnBothTracks) {
  for (int level : {10, 11}) {
    RaceRun r({.mode = kModeRaceLevels, .level = level, .difficulty = 0, .withSound = false});
    r.startRace();
    r.key(Key::Up, true);
    OpponentRider& o = r.opponent();
    RigidBody* body = r.playerBody();
    const float lineX = r.levelChild("FinishLine")->transform().position().x;
    // Whether the rival was first, as it stood when the player crossed the line (it may
    // cross too while the finish sequence plays).
    bool beatenAtTheLine = false;
    for (int i = 0; i < 150 * 50 && !r.gsh().resultDecided(); ++i) {
      // Lean against the pitch, as a player nudges the keys.
      const float pitch = signedPitch(body->eulerAngles().z);
      r.key(Key::Left, pitch < -12);
      r.key(Key::Right, pitch > 12);
      r.frames(1);
      if (body->position().x < lineX + 1) beatenAtTheLine = r.gsh().beat_player;
    }
    r.engine->runFor(1);
    std::printf("level %d: player x %.1f, opponent x %.1f, health %.2f, crashed %d, fail %d\n", level,
                body->position().x, o.body->position().x, r.gsh().healthFiller->fillAmount(),
                static_cast<int>(Motorcycle_Controller::crashed), static_cast<int>(r.shown("Race/Hud/Fail")));
    EXPECT_TRUE(r.shown("Race/Hud/Complete")) << "level " << level;
    EXPECT_FALSE(beatenAtTheLine) << "level " << level;
    EXPECT_FALSE(o.finished() && o.finishTime() < 1) << "level " << level;
  }
}

// The cars crossing levels 4-9 run across both lanes: the opponent waits for its lane to clear
// instead of riding into one, at every difficulty.
class OpponentTraffic : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(OpponentTraffic, NeverRunsIntoACrossingCar) {
  const auto [level, difficulty] = GetParam();
  RaceRun r({.mode = kModeRaceLevels, .level = level, .difficulty = difficulty, .withSound = false});
  r.startRace();
  OpponentRider& o = r.opponent();
  std::vector<Object*> cars;
  for (int i = 1; Object* car = r.levelChild("Traffic" + std::to_string(i)); ++i) cars.push_back(car);
  ASSERT_FALSE(cars.empty()) << "level " << level << " has no traffic";
  float lastCar = 0;
  for (Object* car : cars) lastCar = std::max(lastCar, car->transform().position().x);
  // The car's box (3.6 m long, 1.8 m wide, 1.5 m high) widened by a wheel's radius.
  auto inside = [](const Vec3& p, const Vec3& car) {
    return std::abs(p.x - car.x) < 1.8f + 0.35f && std::abs(p.z - car.z) < 0.9f + 0.2f && p.y < car.y + 1.5f + 0.35f;
  };
  int hits = 0, frames = 0;
  for (; frames < 120 * 50 && !o.finished() && o.body->position().x < lastCar + 10; ++frames) {
    r.frames(1);
    for (Object* car : cars) {
      const Vec3 c = car->transform().position();
      for (RigidBody* part : {o.body.get(), o.frontWheel.get(), o.rearWheel.get()})
        if (inside(part->position(), c)) {
          ++hits;
          break;
        }
    }
  }
  EXPECT_GT(o.body->position().x, lastCar) << "it never got past the traffic";
  EXPECT_EQ(hits, 0) << "frames spent inside a car on level " << level << " at difficulty " << difficulty;
  EXPECT_EQ(o.crashes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Race, OpponentTraffic, ::testing::Combine(::testing::Range(4, 10), ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                           return "Level" + std::to_string(std::get<0>(info.param)) + "Difficulty" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace sl::game::testing
