// The ride clock in a race level, on the real race scene: nothing before the racers go, one
// step per physics step from then on, shown on the race HUD, and stopped once the player is
// over the line; the result dialog shows the time and the level's records keep it.
#include <gtest/gtest.h>

#include "../race/race_fixture.h"
#include "game/trials/ride_clock.h"
#include "game/trials/ride_time.h"
#include "game/trials/trial_records.h"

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

  // The result: the time on the dialog and in the level's records.
  r.gsh().level_complete_dailoug();
  r.frames(2);
  const std::string want = "TIME " + trials::formatRideTime(clock.centis()) + "  \u00b7  NEW BEST";
  EXPECT_EQ(r.label("Race/Hud/Complete/Card/Trial/Time"), want);
  // Three seconds is well under the level's platinum target (its expert opponent rides 24 s).
  EXPECT_EQ(r.label("Race/Hud/Complete/Card/Trial/Medal"), "PLATINUM MEDAL");
  EXPECT_EQ(r.label("Race/Hud/Complete/Card/Trial/Next"), "Fastest medal there is");
  EXPECT_EQ(trials::bestMedal(r.settings(), trials::raceLevelKey(1)), trials::Medal::Platinum);
  const auto records = trials::loadRecords(r.settings(), trials::raceLevelKey(1));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].centis, clock.centis());
  EXPECT_EQ(trials::bestTime(r.settings(), trials::raceLevelKey(1)), clock.centis());
}

}  // namespace
}  // namespace sl::game::testing
