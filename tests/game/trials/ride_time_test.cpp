// Ride times as the HUD and the dialogs write them, and the medal rule at its edges.
#include <gtest/gtest.h>

#include "game/trials/ride_time.h"

namespace sl::game::trials {
namespace {

TEST(RideTime, ClockAndGapLabels) {
  struct Case {
    std::int64_t centis;
    const char* clock;
    const char* gap;
  } cases[] = {
      {0, "00:00.00", "+0.00"},         {5, "00:00.05", "+0.05"},     {5999, "00:59.99", "+59.99"},
      {6000, "01:00.00", "+60.00"},     {6001, "01:00.01", "+60.01"}, {-124, "00:00.00", "-1.24"},
      {360000, "60:00.00", "+3600.00"}, {-40, "00:00.00", "-0.40"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatRideTime(c.centis), c.clock) << c.centis;
    EXPECT_EQ(formatGap(c.centis), c.gap) << c.centis;
  }
}

TEST(RideTime, StepsOfTheDefaultLengthAreWholeCentiseconds) {
  // 0.02f is not 0.02: a plain truncation would lose a centisecond now and then.
  for (std::int64_t steps : {1, 3, 49, 2757, 179999}) EXPECT_EQ(stepsToCentis(steps, 0.02f), steps * 2) << steps;
  EXPECT_EQ(stepsToCentis(60, 1.0f / 60), 100);
}

TEST(RideTime, RideStepsStartWhenTheCountdownLetsGo) {
  Replay r;
  auto add = [&](int n, std::uint8_t bits) {
    for (int i = 0; i < n; ++i) r.steps.push_back({0, 0, 0, bits});
  };
  add(2, 0);  // before the countdown takes the bike: not the ride
  add(200, 1);
  add(300, 0);
  add(5, 1);  // held again (a respawn's hold) does not count
  add(7, 0);
  EXPECT_EQ(rideSteps(r), 307);
  r.header.settings["Mode"] = "2";  // a race counts its racers' steps
  r.steps.clear();
  add(100, 0);
  add(40, 2);
  EXPECT_EQ(rideSteps(r), 40);
}

TEST(MedalRule, TargetsFromTheProofAndWhatEachTimeEarns) {
  const MedalTimes t = medalTimesForProof(5514);
  EXPECT_EQ(t, (MedalTimes{7169, 6066, 5514, 5348}));
  ASSERT_TRUE(t.valid());
  struct Case {
    std::int64_t centis;
    Medal medal;
    Medal next;
    std::int64_t shortBy;
  } cases[] = {
      {5348, Medal::Platinum, Medal::None, 0},   {5349, Medal::Gold, Medal::Platinum, 1},
      {5514, Medal::Gold, Medal::Platinum, 166}, {5515, Medal::Silver, Medal::Gold, 1},
      {6066, Medal::Silver, Medal::Gold, 552},   {7169, Medal::Bronze, Medal::Silver, 1103},
      {7170, Medal::None, Medal::Bronze, 1},     {0, Medal::None, Medal::Bronze, -7169},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(medalFor(c.centis, t), c.medal) << c.centis;
    if (c.centis == 0) continue;  // no ride, no medal to chase
    EXPECT_EQ(nextMedal(c.centis, t).medal, c.next) << c.centis;
    EXPECT_EQ(nextMedal(c.centis, t).shortBy, c.shortBy) << c.centis;
  }
  // Times out of order earn nothing rather than a wrong medal.
  EXPECT_EQ(medalFor(100, MedalTimes{100, 200, 300, 400}), Medal::None);
}

}  // namespace
}  // namespace sl::game::trials
