// The clock: how many fixed physics steps a frame gets, and scaled versus real time.
#include <gtest/gtest.h>

#include <limits>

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

// A step length out of range is taken as the nearest sane one, and one frame never runs more
// than the cap: 1e-30 s would loop forever inside the first frame, 1e30 s never step.
TEST(FrameLoop, StepLengthsOutOfRangeAndHugeFramesStayBounded) {
  struct Case {
    float step;
    float maxFrame;  // the hitch clamp, raised to let one frame ask for far more
    double frame;
    float steppedWith;
    long expectedSteps;
  };
  const Case cases[] = {
      {1e-30f, 1.0f / 3, 1.0 / 60, 0.001f, 16},
      {1e-9f, 1.0f / 3, 1.0 / 60, 0.001f, 16},
      {0.0f, 1.0f / 3, 0.2, 0.001f, 200},
      {-0.02f, 1.0f / 3, 0.2, 0.001f, 200},
      {1e30f, 1.0f / 3, 0.3, 0.1f, 3},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f / 3, 0.2, 0.02f, 10},
      {0.001f, 1e9f, 1000.0, 0.001f, sl::kMaxPhysicsStepsPerFrame},
  };
  for (const Case& c : cases) {
    sl::test::CallLog log;
    Engine e;
    auto* spy = sl::test::addSpy(e.createObject("o"), log, "s");
    e.time().maxFrameTime = c.maxFrame;
    e.setFixedDeltaTime(c.step);
    e.runFrame(c.frame);
    EXPECT_EQ(spy->physicsSteps, c.expectedSteps) << "step " << c.step;
    EXPECT_EQ(e.time().fixedDeltaTime, c.steppedWith) << "step " << c.step;
    // What the cap dropped is gone: the next ordinary frame runs an ordinary count.
    e.time().maxFrameTime = 1.0f / 3;
    e.runFrame(0.1);
    EXPECT_NEAR(static_cast<double>(spy->physicsSteps - c.expectedSteps), 0.1 / c.steppedWith, 1.01) << c.step;
  }
}

// A quit asked for inside a physics step ends the frame's stepping there (a replay that ended,
// the window closed): the frame does not run the rest of its steps first.
TEST(FrameLoop, QuitInsideAStepEndsTheStepping) {
  struct Quitter : sl::Component {
    int steps = 0;
    void onPhysicsStep() override {
      if (++steps == 3) engine().quit(0);
    }
  };
  Engine e;
  auto* q = e.createObject("o")->addComponent<Quitter>();
  e.runFrame(0.3);  // 15 steps asked for
  EXPECT_EQ(q->steps, 3);
  EXPECT_TRUE(e.quitRequested());
}
