// The clock: how many fixed physics steps a frame gets, and scaled versus real time.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "support/spy.h"

using sl::Engine;

TEST(FrameLoop, PhysicsStepsPerFrameFollowFrameTimeScaleAndStep) {
  struct Case {
    double frame;
    float scale;
    float step;
    int frames;
    long expectedSteps;
  };
  const Case cases[] = {
      {0.02, 1.0f, 0.02f, 50, 50},       // one step a frame
      {1.0 / 60, 1.0f, 0.02f, 60, 50},   // 60 fps: some frames have none
      {0.04, 1.0f, 0.02f, 10, 20},       // slow frames get two
      {0.02, 0.5f, 0.02f, 100, 50},      // half speed
      {0.02, 0.5f, 0.01f, 100, 100},     // slow motion with the step scaled alike
      {0.02, 1.0f, 0.016f, 40, 50},      // shorter step, more of them
      {0.02, 0.00001f, 0.02f, 1000, 0},  // frozen
      {2.0, 1.0f, 0.02f, 3, 50},         // hitches clamp to 1/3 s of scaled time each
  };
  for (const Case& c : cases) {
    sl::test::CallLog log;
    Engine e;
    auto* spy = sl::test::addSpy(e.createObject("o"), log, "s");
    e.setTimeScale(c.scale);
    e.setFixedDeltaTime(c.step);
    e.runFrames(c.frames, c.frame);
    EXPECT_EQ(spy->physicsSteps, c.expectedSteps) << "frame " << c.frame << " scale " << c.scale << " step " << c.step;
    EXPECT_EQ(e.time().physicsStepCount, c.expectedSteps);
    // The steps' own clock: what the steps ran, not what the frames asked for.
    EXPECT_NEAR(e.time().fixedTime, static_cast<double>(c.expectedSteps) * c.step, 1e-6);
  }
}

TEST(FrameLoop, FixedStepCanChangeAtRunTime) {
  sl::test::CallLog log;
  Engine e;
  auto* spy = sl::test::addSpy(e.createObject("o"), log, "s");
  e.runFor(1.0);
  EXPECT_EQ(spy->physicsSteps, 50);
  e.setFixedDeltaTime(0.016f);
  e.runFor(0.96);
  EXPECT_EQ(spy->physicsSteps, 50 + 60);
  e.setFixedDeltaTime(0.02f);
  e.runFor(1.0);
  EXPECT_EQ(spy->physicsSteps, 50 + 60 + 50);
}

TEST(FrameLoop, ScaledAndRealFrameTimeAndFrameCount) {
  Engine e;
  e.setTimeScale(0.5f);
  e.runFrames(10, 0.1);
  EXPECT_FLOAT_EQ(e.time().realDeltaTime, 0.1f);
  EXPECT_FLOAT_EQ(e.time().deltaTime, 0.05f);
  EXPECT_NEAR(e.time().realTime, 1.0, 1e-9);
  EXPECT_NEAR(e.time().time, 0.5, 1e-6);
  EXPECT_EQ(e.time().frameCount, 10);
}
