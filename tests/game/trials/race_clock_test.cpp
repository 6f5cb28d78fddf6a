// The ride clock in a race level, on the real race scene: nothing before the racers go, one
// step per physics step from then on, shown on the race HUD, and stopped once the player is
// over the line.
#include <gtest/gtest.h>

#include "../race/race_fixture.h"
#include "game/trials/ride_clock.h"
#include "game/trials/ride_time.h"

namespace sl::game::testing {
namespace {

TEST(RaceClock, RunsFromTheStartToTheLine) {
  RaceRun r(RaceStart{.mode = kModeRaceLevels, .level = 1, .withSound = false});
  auto& clock = r.engine->system<trials::RideClock>();
  r.seconds(1);
  EXPECT_EQ(clock.steps(), 0) << "the clock ran before the racers went";
  r.startRace();
  ASSERT_TRUE(r.gsh().raceStarted());
  const std::int64_t atStart = clock.steps();
  EXPECT_LE(atStart, 2);
  r.key(Key::Up, true);
  r.frames(150);  // 20-ms frames of 20-ms steps: one step each
  EXPECT_EQ(clock.steps(), atStart + 150);
  EXPECT_EQ(r.label("Race/Hud/Primary/RideClock"), trials::formatRideTime(clock.centis()));

  r.gsh().playerCrossedLine = true;
  r.frames(1);
  const std::int64_t atLine = clock.steps();
  r.frames(100);
  EXPECT_EQ(clock.steps(), atLine) << "the clock ran on past the line";
  EXPECT_TRUE(clock.stopped());
}

}  // namespace
}  // namespace sl::game::testing
