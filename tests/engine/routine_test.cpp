// Routines: waits in scaled and real time, one frame, and how they end.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/routine_scheduler.h"

using sl::Engine;
using sl::Object;

namespace {

// A component with coroutines that leave a mark when they resume lets the tests see when a wait
// ended. startRoutine runs a routine up to its first co_await, after which the engine's frames
// move the clocks and resume it. The tests pick the frame length and time scale, then compare the
// marks, the recorded times and the scheduler's pending count. The later tests cover routines that
// are cut off, by a deactivated or destroyed owner, and several engines living side by side.
struct Waiter : sl::Component {
  std::vector<std::string> marks;
  // -1 stands for not resumed yet, so a routine that stays suspended fails the time checks instead
  // of passing as zero.
  double resumedAtReal = -1, resumedAtScaled = -1;
  sl::Routine scaled(float s) {
    co_await sl::waitSeconds(s);
    resumedAtReal = engine().time().realTime;
    resumedAtScaled = engine().time().time;
    marks.push_back("scaled");
  }
  sl::Routine real(float s) {
    co_await sl::waitRealSeconds(s);
    resumedAtReal = engine().time().realTime;
    marks.push_back("real");
  }
  sl::Routine frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await sl::waitFrame();
      marks.push_back("f" + std::to_string(engine().time().frameCount));
    }
  }
  // The tag is taken by value because the coroutine keeps its own copy across the wait; a
  // reference to the caller's temporary would dangle by the time it is pushed.
  sl::Routine tagged(std::string tag, float s) {
    co_await sl::waitSeconds(s);
    marks.push_back(tag);
  }
};

// The order of the members matters: w is made from e, so e has to be constructed first.
struct Fixture {
  Engine e;
  Waiter* w = e.createObject("w")->addComponent<Waiter>();
};

}  // namespace

TEST(Routines, RunAtOnceUpToTheFirstWaitAndResumeAfterIt) {
  Fixture f;
  f.w->startRoutine(f.w->scaled(1.0f));
  EXPECT_EQ(f.e.routines().pendingCount(), 1u);
  f.e.runFor(0.98, 0.02);
  EXPECT_TRUE(f.w->marks.empty());
  // The clock stood at 0.98 s, short of the wait; two more frames of 0.02 s take it to 1.02 s.
  f.e.runFor(0.04, 0.02);
  EXPECT_EQ(f.w->marks, std::vector<std::string>{"scaled"});
  EXPECT_NEAR(f.w->resumedAtScaled, 1.0, 0.021);
  EXPECT_EQ(f.e.routines().pendingCount(), 0u);
}

TEST(Routines, WaitOneFrameResumesInTheNextFrameEachTime) {
  Fixture f;
  f.e.runFrame(0.02);  // frameCount is now 1
  f.w->startRoutine(f.w->frames(3));
  f.e.runFrames(3);
  // The first resume happens during the second frame and still reads 1, so frameCount goes up
  // after the routines have been resumed.
  EXPECT_EQ(f.w->marks, (std::vector<std::string>{"f1", "f2", "f3"}));
}

TEST(Routines, SeveralPendingAtOnceEachEndsOnItsOwnTime) {
  Fixture f;
  f.w->startRoutine(f.w->tagged("late", 0.5f));
  f.w->startRoutine(f.w->tagged("early", 0.2f));
  f.w->startRoutine(f.w->tagged("middle", 0.3f));
  f.e.runFor(1.0);
  // The marks follow the due times 0.2, 0.3 and 0.5 s, not the order of the starts.
  EXPECT_EQ(f.w->marks, (std::vector<std::string>{"early", "middle", "late"}));
}

// How long a 1-s scaled wait takes in real time under a given time scale.
TEST(Routines, ScaledWaitFollowsTheTimeScale) {
  struct Case {
    float scale;
    double frame;
    double expectedReal;
  };
  // The real time is the wait divided by the scale. In the last case a frame of 1000 s adds 0.01 s
  // of scaled time, so 100 frames, or 100000 s, make up the second.
  const Case cases[] = {{1.0f, 0.02, 1.0}, {0.5f, 0.02, 2.0}, {2.0f, 0.01, 0.5}, {0.00001f, 1000.0, 100000.0}};
  for (const Case& c : cases) {
    Fixture f;
    f.e.setTimeScale(c.scale);
    f.w->startRoutine(f.w->scaled(1.0f));
    // The cap ends the loop if the routine is not resumed; the size check after it then fails
    // instead of the test hanging.
    for (int i = 0; i < 1000000 && f.w->marks.empty(); ++i) f.e.runFrame(c.frame);
    ASSERT_EQ(f.w->marks.size(), 1u) << c.scale;
    EXPECT_NEAR(f.w->resumedAtReal, c.expectedReal, c.expectedReal * 0.03) << "scale " << c.scale;
  }
}

TEST(Routines, ScaledWaitAccountsForAScaleChangeMidway) {
  Fixture f;
  f.w->startRoutine(f.w->scaled(1.0f));
  f.e.runFrames(25, 0.02);  // 0.5 s scaled
  f.e.setTimeScale(0.25f);
  for (int i = 0; i < 1000 && f.w->marks.empty(); ++i) f.e.runFrame(0.02);
  EXPECT_NEAR(f.w->resumedAtReal, 0.5 + 2.0, 0.05) << "the remaining 0.5 s at quarter speed takes 2 s";
}

TEST(Routines, RealWaitIgnoresTheTimeScale) {
  Fixture f;
  f.e.setTimeScale(0.00001f);
  f.w->startRoutine(f.w->real(1.0f));
  // The cap of 200 frames is 4 s of real time. A wait that followed the scale would need 100000 s,
  // so it would leave resumedAtReal at -1.
  for (int i = 0; i < 200 && f.w->marks.empty(); ++i) f.e.runFrame(0.02);
  EXPECT_NEAR(f.w->resumedAtReal, 1.0, 0.021);
}

TEST(Routines, SurviveDisablingTheComponentButEndOnDeactivationOrDestruction) {
  enum class Action { DisableComponent, DeactivateObject, DeactivateParent, DestroyObject, DestroyComponent };
  struct Case {
    Action action;
    bool resumes;
  };
  const Case cases[] = {{Action::DisableComponent, true},
                        {Action::DeactivateObject, false},
                        {Action::DeactivateParent, false},
                        {Action::DestroyObject, false},
                        {Action::DestroyComponent, false}};
  for (const Case& c : cases) {
    Engine e;
    Object* parent = e.createObject("parent");
    Object* o = e.createObject("o", parent);
    auto* w = o->addComponent<Waiter>();
    w->startRoutine(w->tagged("done", 0.1f));
    switch (c.action) {
      case Action::DisableComponent: w->setEnabled(false); break;
      case Action::DeactivateObject: o->setActive(false); break;
      // The object's own active flag stays on here; it goes inactive through its parent, and that
      // must end the routine just the same.
      case Action::DeactivateParent: parent->setActive(false); break;
      case Action::DestroyObject: o->destroy(); break;
      case Action::DestroyComponent: w->destroy(); break;
    }
    // Taken before the frames run, because w may point at a component that is gone afterwards. The
    // result is read through ref, and a null ref counts as not resumed.
    auto ref = w->refAs<Waiter>();
    e.runFor(0.3);
    if (c.action == Action::DeactivateObject || c.action == Action::DeactivateParent) {
      // Reactivating does not bring a routine back.
      o->setActive(true);
      // Both flags are turned on again, whichever was off, so the whole chain is active. The 0.3 s
      // that follow would be ample for the 0.1 s wait if the routine had survived.
      parent->setActive(true);
      e.runFor(0.3);
    }
    bool resumed = ref && !ref->marks.empty();
    EXPECT_EQ(resumed, c.resumes) << static_cast<int>(c.action);
    EXPECT_EQ(e.routines().pendingCount(), 0u);
  }
}

struct SelfStopper : sl::Component {
  int after = 0;
  sl::Routine run() {
    co_await sl::waitFrame();
    object().setActive(false);  // ends this very routine
    ++after;                    // the rest of this step still runs
    // The routine suspends here and is not resumed, since its object is inactive. That is why the
    // count stays at 1 although the test runs more frames than the two waits need.
    co_await sl::waitFrame();
    ++after;
  }
};

TEST(Routines, ARoutineThatDeactivatesItsOwnObjectEndsSafely) {
  Engine e;
  auto* s = e.createObject("s")->addComponent<SelfStopper>();
  s->startRoutine(s->run());
  e.runFrames(4);
  EXPECT_EQ(s->after, 1);
  EXPECT_EQ(e.routines().pendingCount(), 0u);
}

TEST(Routines, StartingOnAnInactiveObjectDoesNothing) {
  Engine e;
  Object* o = e.createObject("o");
  auto* w = o->addComponent<Waiter>();
  o->setActive(false);
  // A wait of zero would be over within the three frames below, so a start that was merely put off
  // until reactivation would leave a mark.
  w->startRoutine(w->tagged("x", 0.0f));
  o->setActive(true);
  e.runFrames(3);
  EXPECT_TRUE(w->marks.empty());
}

// A routine started between frames waits as long on its engine's clock whether or not another
// engine was built, run further or run in step beside it (tests build several per process).
TEST(Routines, EachEngineMeasuresWaitsOnItsOwnClock) {
  enum class Wait { Scaled, Real, Frame };
  enum class Other { None, BuiltAfter, RunFurther, RunInStep };
  struct Case {
    const char* name;
    Wait wait;
    float seconds;
  };
  const Case cases[] = {
      {"one scaled second", Wait::Scaled, 1.0f},
      {"half a real second", Wait::Real, 0.5f},
      {"one frame", Wait::Frame, 0.0f},
  };
  // Frames of engine a until the routine resumes.
  auto framesUntilResumed = [](const Case& c, Other other) {
    auto a = std::make_unique<Engine>();
    a->runFrames(100, 0.02);  // a: 2 s, 100 frames
    std::unique_ptr<Engine> b;
    if (other != Other::None) b = std::make_unique<Engine>();
    // With b at 20 s and a at 2 s, a one-second wait measured from b's clock would be due at 21 s,
    // 950 of a's frames away instead of about 50.
    if (other == Other::RunFurther) b->runFrames(400, 0.05);  // b: 20 s, 400 frames
    auto* w = a->createObject("w")->addComponent<Waiter>();
    if (c.wait == Wait::Scaled) w->startRoutine(w->scaled(c.seconds));
    if (c.wait == Wait::Real) w->startRoutine(w->real(c.seconds));
    if (c.wait == Wait::Frame) w->startRoutine(w->frames(1));
    int frames = 0;
    while (w->marks.empty() && frames < 2000) {
      a->runFrame(0.02);
      if (other == Other::RunInStep) b->runFrame(0.05);
      ++frames;
    }
    return frames;
  };
  for (const Case& c : cases) {
    const int alone = framesUntilResumed(c, Other::None);
    // This gives 50 frames for one second and 25 for half a second. Rounding is needed because the
    // float division can land just below the whole number.
    const int expected = c.wait == Wait::Frame ? 1 : static_cast<int>(std::lround(c.seconds / 0.02f));
    EXPECT_NEAR(alone, expected, 1) << c.name;
    // Compared with the count measured alone and without tolerance: rounding may shift the first
    // count by a frame, but a second engine must not shift it at all.
    for (Other other : {Other::BuiltAfter, Other::RunFurther, Other::RunInStep})
      EXPECT_EQ(framesUntilResumed(c, other), alone) << c.name << ", other engine case " << static_cast<int>(other);
  }
}
