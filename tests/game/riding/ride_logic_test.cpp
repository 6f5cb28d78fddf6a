// The bike's physics-free rules: flip counting over angle sequences, the engine pitch, the
// input readers and the lean and wheelie magnitudes.
#include "game/riding/ride_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/settings/settings.h"

namespace sl::game {
namespace {

struct FlipCase {
  const char* name;
  std::vector<float> angles;         // body z angle, one per frame
  std::vector<FlipResult> expected;  // what each frame reports (None where nothing)
};

constexpr auto N = FlipResult::None;
constexpr auto B = FlipResult::BackFlip;
constexpr auto F = FlipResult::FrontFlip;

class FlipTable : public ::testing::TestWithParam<FlipCase> {};

TEST_P(FlipTable, ReportsFlipsOnTheRightFrame) {
  const FlipCase& c = GetParam();
  ASSERT_EQ(c.angles.size(), c.expected.size());
  FlipDetector d;
  for (std::size_t i = 0; i < c.angles.size(); ++i)
    EXPECT_EQ(d.update(c.angles[i]), c.expected[i]) << c.name << ", frame " << i << " at " << c.angles[i];
}

INSTANTIATE_TEST_SUITE_P(
    Angles, FlipTable,
    ::testing::Values(
        // Front rising over the top: 0 -> 90 -> 180 -> 215 (armed) -> 270 -> 330 (counted).
        FlipCase{"back flip", {0, 90, 180, 215, 270, 330, 350, 5}, {N, N, N, N, N, B, N, N}},
        // Front dipping over: 0 -> 330 -> 215 (armed) -> 90 -> 20 (counted).
        FlipCase{"front flip", {0, 330, 300, 215, 150, 90, 20, 0}, {N, N, N, N, N, N, F, N}},
        FlipCase{"210 does not arm", {180, 210, 270, 330, 10}, {N, N, N, N, N}},
        FlipCase{"220 does not arm", {180, 220, 270, 330, 10}, {N, N, N, N, N}},
        FlipCase{"just inside arms", {210.5f, 325}, {N, B}}, FlipCase{"320 does not count", {215, 320, 321}, {N, N, B}},
        FlipCase{"30 does not count", {215, 30, 29.5f}, {N, N, F}},
        // Armed on the way up, then falls back the way it came: counted below 30 as a front flip.
        FlipCase{"armed then turns back", {100, 200, 215, 180, 90, 25}, {N, N, N, N, N, F}},
        // Never past 210: a wheelie that drops back scores nothing.
        FlipCase{"wheelie", {0, 40, 80, 120, 60, 0, 350}, {N, N, N, N, N, N, N}},
        // Two back flips in a row.
        FlipCase{"two back flips", {215, 330, 10, 90, 180, 216, 300, 340}, {N, B, N, N, N, N, N, B}},
        // Counting disarms: staying past 320 does not count again.
        FlipCase{"counted once", {215, 330, 340, 350, 355}, {N, B, N, N, N}}),
    [](const ::testing::TestParamInfo<FlipCase>& i) {
      std::string s = i.param.name;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(FlipScore, PointsAndLabel) {
  EXPECT_EQ(flipPoints(FlipResult::BackFlip), 100);
  EXPECT_EQ(flipPoints(FlipResult::FrontFlip), 150);
  EXPECT_EQ(flipPoints(FlipResult::None), 0);
  EXPECT_EQ(scoreLabel(200), "SCORE : 200");
  EXPECT_EQ(scoreLabel(0), "SCORE : 0");
}

TEST(FlipScore, StoredTotalGrowsByTheRunningScore) {
  auto settings = Settings::inMemory();
  EXPECT_FALSE(settings->hasKey("sc"));
  int score = 0;
  for (int expectedTotal : {100, 300}) {  // two back flips: +100, then +200
    score += 100;
    recordStuntTotal(*settings, score);
    EXPECT_EQ(settings->getInt("sc", -1), expectedTotal);
  }
  settings->setInt("sc", 1000);
  recordStuntTotal(*settings, 150);
  EXPECT_EQ(settings->getInt("sc", -1), 1150);
}

struct PitchCase {
  float frameTime, spinSquared, speed, expected;
};

TEST(EnginePitch, AcceleratingTable) {
  const PitchCase cases[] = {
      {0.02f, 0.0f, 60.0f, 1.0f},     // wheel still: 1
      {0.02f, 1500.0f, 60.0f, 1.8f},  // 1 + 2*0.02*1500/60 = 2.0, clamped
      {0.02f, 600.0f, 60.0f, 1.4f},   // 1 + 0.4
      {0.02f, 600.0f, 120.0f, 1.2f},  // a higher speed divides it down
      {0.0f, 3600.0f, 60.0f, 1.0f},   // no time passed
  };
  for (const auto& c : cases)
    EXPECT_NEAR(acceleratingPitch(c.frameTime, c.spinSquared, c.speed), c.expected, 1e-5f)
        << c.frameTime << " " << c.spinSquared << " " << c.speed;
}

TEST(EnginePitch, FallsToTheFloorAndStays) {
  float p = 1.8f;
  int frames = 0;
  while (p > kMinPitch && frames < 1000) {
    // Without acceleration both parts of the frame lower it.
    p = fallingPitch(fallingPitch(p, 0.02f), 0.02f);
    ++frames;
  }
  EXPECT_FLOAT_EQ(p, kMinPitch);
  EXPECT_EQ(frames, 17);  // (1.8 - 0.5) / (4 * 0.02) = 16.25 frames
  EXPECT_FLOAT_EQ(fallingPitch(kMinPitch, 0.5f), kMinPitch);
  EXPECT_FLOAT_EQ(clampPitch(0.0f), kMinPitch);  // a fresh controller's 0 is lifted at once
  EXPECT_FLOAT_EQ(clampPitch(9.0f), kMaxPitch);
}

struct KeyStep {
  KeyboardSample in;
  RideFlags expected;
};

void expectFlags(const RideFlags& got, const RideFlags& want, int step) {
  EXPECT_EQ(got.accelerate, want.accelerate) << "step " << step;
  EXPECT_EQ(got.brake, want.brake) << "step " << step;
  EXPECT_EQ(got.left, want.left) << "step " << step;
  EXPECT_EQ(got.right, want.right) << "step " << step;
  EXPECT_EQ(got.leftORright, want.leftORright) << "step " << step;
}

// The respawn and restart keys as the steps see them: each press counts once, at the first
// step it is held at, and a press the frame saw but let go before the next step still counts.
TEST(StepKeyEdge, EachPressCountsOnceAtAStep) {
  struct Event {
    bool framePress;  // the frame saw the key go down before this step
    bool held;        // held at this step
    bool edge;        // expected
  };
  struct Case {
    const char* name;
    std::vector<Event> steps;
  };
  const std::vector<Case> cases = {
      {"never pressed", {{false, false, false}, {false, false, false}}},
      {"held over steps counts at the first", {{true, true, true}, {false, true, false}, {false, true, false}}},
      {"held without a frame press (a replay) counts",
       {{false, false, false}, {false, true, true}, {false, true, false}}},
      {"pressed and let go between steps", {{false, false, false}, {true, false, true}, {false, false, false}}},
      {"frame press while still held is no second press", {{false, true, true}, {true, true, false}}},
      {"released then pressed again", {{false, true, true}, {false, false, false}, {true, true, true}}},
      {"latch does not carry past its step", {{true, false, true}, {false, false, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepKeyEdge k;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      if (c.steps[i].framePress) k.framePress();
      EXPECT_EQ(k.step(c.steps[i].held), c.steps[i].edge) << "step " << i;
    }
  }
}

TEST(KeyboardReader, SetsWhileHeldAndClearsOnRelease) {
  // {h, v, pad1, pad2} -> {accelerate, brake, left, right, leftORright}
  const std::vector<KeyStep> steps = {
      {{0, 1, false, false}, {true, false, false, false, false}},   // up: accelerate
      {{-1, 1, false, false}, {true, false, true, false, true}},    // plus left: lean back, throttle kept
      {{0, 1, false, false}, {true, false, false, false, false}},   // left released
      {{0, 0, false, false}, {false, false, false, false, false}},  // up released
      {{0, -1, false, false}, {false, true, false, false, false}},  // down: brake
      {{0, 0, false, false}, {false, false, false, false, false}},
      {{0, 0, false, true}, {true, false, false, false, false}},  // pad button 2: accelerate
      {{0, 0, true, true}, {true, false, false, false, false}},   // accelerate wins over brake
      {{0, 0, true, false}, {false, true, false, false, false}},  // pad 2 up: brake
      {{1, 0, true, false}, {false, true, false, true, true}},    // right while braking
      {{-1, 0, true, false}, {false, true, true, false, true}},   // straight to left
      {{0, 0, false, false}, {false, false, false, false, false}},
      {{-1, 1, false, false}, {true, false, true, false, true}},  // lean and throttle pressed together
      {{1, -1, false, false}, {false, true, false, true, true}},  // lean forward while braking
      {{-1, 0, false, true}, {true, false, true, false, true}},   // pad: gas button with the stick back
  };
  RideFlags f;
  HeldFlags held;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    readKeyboard(steps[i].in, f, held);
    expectFlags(f, steps[i].expected, static_cast<int>(i));
  }
}

TEST(KeyboardReader, LeavesFlagsItDidNotRaise) {
  RideFlags f;
  f.accelerate = true;  // an on-screen button holds these
  f.left = f.leftORright = true;
  HeldFlags held;
  readKeyboard({0, 0, false, false}, f, held);
  expectFlags(f, {true, false, true, false, true}, 0);
}

TEST(TiltReader, ThresholdsOrientationAndRelease) {
  struct Step {
    float a;
    bool landscape;
    RideFlags expected;
  };
  const std::vector<Step> steps = {
      {0.07f, true, {}},  // at the threshold: nothing
      {0.08f, true, {false, false, true, false, true}},
      {0.0f, true, {}},  // level again: released
      {-0.08f, true, {false, false, false, true, true}},
      {-0.5f, false, {}},  // portrait: tilt ignored
  };
  RideFlags f;
  HeldFlags held;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    readTilt(steps[i].a, steps[i].landscape, f, held);
    expectFlags(f, steps[i].expected, static_cast<int>(i));
  }
}

TEST(ScorePulse, SwellsAndSettles) {
  struct Case {
    float t, scale;
  } cases[] = {{0.0f, 1.0f}, {0.15f, 1.3f}, {0.075f, 1.0f + 0.3f * std::sin(3.14159265f / 4)},
               {0.3f, 1.0f}, {2.0f, 1.0f},  {-1.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(scorePulseScale(c.t), c.scale, 1e-4f) << "at " << c.t;
}

TEST(LeanBlend, OneCurveForEveryStep) {
  struct Case {
    float leanSpeed, seconds, expected;
  } cases[] = {
      {2.0f, 1.0f / 60, 2.0f / 60},  // a sixtieth: the per-frame blend of a 60-fps frame
      {2.5f, 1.0f / 60, 2.5f / 60}, {2.0f, 0.0f, 0.0f},
      {60.0f, 0.001f, 1.0f},  // fast enough to reach the target within any step
      {90.0f, 0.02f, 1.0f},         {2.0f, 1.0f, 1.0f - std::pow(1.0f - 2.0f / 60, 60.0f)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(leanBlend(c.leanSpeed, c.seconds), c.expected, 1e-5f) << c.leanSpeed << " over " << c.seconds;
  // Two steps of h leave what one step of 2h leaves, at the rates the game runs at.
  for (float h : {1.0f / 144, 0.01f, 0.02f, 1.0f / 30}) {
    const float one = leanBlend(3.0f, h);
    EXPECT_NEAR(1.0f - (1.0f - one) * (1.0f - one), leanBlend(3.0f, 2 * h), 1e-5f) << h;
  }
}

TEST(LeanForces, TorqueAndWheelieTable) {
  EXPECT_FLOAT_EQ(leanTorque(0.02f, 1.0f, 20.0f), 40.0f);
  EXPECT_FLOAT_EQ(leanTorque(0.02f, 0.5f, 10.0f), 10.0f);
  EXPECT_FLOAT_EQ(leanInputScale(false, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(leanInputScale(true, -0.3f), 0.3f);
  // Keyboard on a desktop has no tilt sensor: the wheelie uses 1, not the zero tilt.
  EXPECT_FLOAT_EQ(wheelieInputScale(false, false, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(wheelieInputScale(false, true, -0.25f), 0.25f);
  EXPECT_FLOAT_EQ(wheelieInputScale(true, false, 0.4f), 0.4f);
  EXPECT_FLOAT_EQ(wheelieForce(1.0f, 15.0f, 100.0f), 15.0f);  // 10 m/s
  EXPECT_FLOAT_EQ(wheelieForce(0.5f, 15.0f, 0.0f), 0.0f);     // standing still: no lift
}

}  // namespace
}  // namespace sl::game
