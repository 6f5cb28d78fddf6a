/*
 * Drives tweens through simulated engine time and reads the results back from the objects'
 * transforms, so no real clock is involved. A tween is started on an object through the tween
 * system, the engine is run for some frames, and the transform, the tween's handle or its
 * completion counter is then checked. By default a tween moves in physics steps of 0.02 s of
 * scaled time; a handle can move it to the frame clock instead. The tests that change the time
 * scale or compare frame rates build a new engine for each case, so that no left-over time or
 * scale leaks into the next.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace sl {
namespace {

// The rotation angle between two rotations, in degrees.
float angleBetween(const Quat& a, const Quat& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
  // lift the dot product of two equal rotations just above 1, where acos gives NaN, hence the
  // limit.
  float d = std::min(1.0f, std::abs(dot(a.normalized(), b.normalized())));
  // The dot product is the cosine of half the angle, so it is doubled before the change from
  // radians to degrees.
  return 2.0f * std::acos(d) * 57.2957795f;
}

class TweenTest : public ::testing::Test {
 protected:
  // The engine has to be declared first: members are initialised in this order, and the two below
  // are obtained from it.
  Engine engine;
  TweenSystem& tweens = engine.system<TweenSystem>();
  Object* obj = engine.createObject("Part");
};

TEST_F(TweenTest, MoveScaleAndRotateReachTheirEndValuesAndLeaveTheRestAlone) {
  struct Case {
    const char* name;
    std::function<void(Object&)> start;
    std::function<void(const Object&)> check;
  };
  // Each object starts at position (1, 2, 3) with scale (2, 2, 2), so a check sees both the new
  // value and any neighbouring component that was disturbed.
  const std::vector<Case> cases = {
      {"local x", [&](Object& o) { tweens.moveLocalX(o, -24, 0.5f); },
       [](const Object& o) { EXPECT_EQ(o.transform().localPosition(), Vec3(-24, 2, 3)); }},
      {"local y", [&](Object& o) { tweens.moveLocalY(o, 433, 5); },
       [](const Object& o) { EXPECT_EQ(o.transform().localPosition(), Vec3(1, 433, 3)); }},
      {"local z", [&](Object& o) { tweens.moveLocal(o, Axis::Z, 21, 1); },
       [](const Object& o) { EXPECT_EQ(o.transform().localPosition(), Vec3(1, 2, 21)); }},
      {"y scale", [&](Object& o) { tweens.scaleLocalY(o, 5, 0.1f); },
       [](const Object& o) {
         EXPECT_EQ(o.transform().localScale(), Vec3(2, 5, 2));
         EXPECT_EQ(o.transform().localPosition(), Vec3(1, 2, 3));
       }},
      {"rotation",
       [&](Object& o) {
         tweens.rotateLocal(o, {17.51f, -176.017f, 1.737f}, 1);
       },
       [](const Object& o) {
         EXPECT_LT(angleBetween(o.transform().localRotation(), Quat::euler({17.51f, -176.017f, 1.737f})), 0.01f);
         EXPECT_EQ(o.transform().localPosition(), Vec3(1, 2, 3));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = engine.createObject(c.name);
    o->transform().setLocalPosition({1, 2, 3});
    o->transform().setLocalScale({2, 2, 2});
    c.start(*o);
    // At 0.3 s the 0.1 s scale tween is already over, which is why it is excused below. The others
    // last from 0.5 s to 5 s and must still be running.
    engine.runFor(0.3);
    EXPECT_TRUE(tweens.isTweening(*o) || std::string(c.name) == "y scale");
    // This brings the total to 5.3 s, past the longest tween of 5 s.
    engine.runFor(5.0);
    EXPECT_FALSE(tweens.isTweening(*o));
    c.check(*o);
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndMidwayIsAlreadyThreeQuarters) {
  EXPECT_EQ(TweenSystem::defaultEase(), Ease::OutQuad);
  tweens.moveLocalX(*obj, 8, 1.0f);
  engine.runFor(0.5);
  EXPECT_NEAR(obj->transform().localPosition().x, 6.0f, 0.01f);  // 1 - (1 - 0.5)^2 = 0.75
}

TEST_F(TweenTest, RotationTakesTheShortestPath) {
  // 350 degrees to 10 degrees about y must pass through 0, never 180.
  obj->transform().setLocalRotation(Quat::euler({0, 350, 0}));
  // Linear, so that the angle turned is in proportion to the time passed and the midpoint can be
  // checked.
  tweens.rotateLocal(*obj, {0, 10, 0}, 1.0f).ease(Ease::Linear);
  float maxFromStart = 0;
  // 50 frames of 0.02 s make up the whole second. Index 24 is the 25th frame, at 0.5 s: 10 of the
  // 20 degrees are done, which puts the object at 0.
  for (int i = 0; i < 50; ++i) {
    engine.runFrame(0.02);
    maxFromStart = std::max(maxFromStart, angleBetween(obj->transform().localRotation(), Quat::euler({0, 350, 0})));
    if (i == 24) {
      EXPECT_LT(angleBetween(obj->transform().localRotation(), Quat{}), 0.5f) << "midway is 0 degrees";
    }
  }
  // The short way never gets further than 20 degrees from the start. The long way round is 340
  // degrees and would have pushed this maximum up to about 180.
  EXPECT_NEAR(maxFromStart, 20.0f, 0.1f);
  EXPECT_LT(angleBetween(obj->transform().localRotation(), Quat::euler({0, 10, 0})), 0.01f);
}

TEST_F(TweenTest, RunsInScaledTime) {
  struct Case {
    float timeScale;
    double realSeconds;
    float expectX;
  };
  // Linear so the position reads as the fraction of the duration that has passed, in whole
  // physics steps of 0.02 s of scaled time: 0.25 s is 12 steps, a frozen game takes none.
  for (const Case& c : {Case{1.0f, 0.5, 5.0f}, Case{0.5f, 0.5, 2.4f}, Case{0.5f, 2.0, 10.0f},
                        Case{0.00001f, 10.0, 0.0f}, Case{0.0f, 3.0, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << " after " << c.realSeconds << " s");
    Engine e;
    auto& ts = e.system<TweenSystem>();
    Object* o = e.createObject("o");
    e.setTimeScale(c.timeScale);
    ts.moveLocalX(*o, 10, 1.0f).ease(Ease::Linear);
    // The small margin keeps rounding in the sum of 0.02s from adding a frame: 0.5 s is meant to
    // be 25 frames, not 26.
    for (double t = 0; t < c.realSeconds - 1e-9; t += 0.02) e.runFrame(0.02);
    EXPECT_NEAR(o->transform().localPosition().x, c.expectX, 0.01f);
  }
}

// A tween advances in the physics step, so after the same number of steps it is at the same
// value whatever the frame rate, and a 0.5 s tween ends at exactly the 25th step of 0.02 s.
TEST(TweenClock, StepTweensAreTheSameAfterEveryStepAtAnyFrameRateAndEndOnTime) {
  struct Sample {
    float x;
    bool tweening;
    int done;
  };
  // Samples by frame rate, then by the number of physics steps done, so runs at different rates
  // can be compared at equal steps.
  std::map<int, std::map<std::int64_t, Sample>> byRate;
  for (int fps : {30, 60, 144}) {
    SCOPED_TRACE(testing::Message() << fps << " fps");
    Engine e;
    auto& ts = e.system<TweenSystem>();
    Object* o = e.createObject("Deck");
    int done = 0;
    ts.moveLocalX(*o, -24, 0.5f).onComplete([&] { ++done; });
    auto& samples = byRate[fps];
    // Runs to step 40, well past the end at step 25, so the samples also show that the tween stays
    // finished and completes only once.
    while (e.time().physicsStepCount < 40) {
      e.runFrame(1.0 / fps);
      // At 144 fps several frames fall within one step and the last one's sample is kept. At 30
      // fps a frame can take two steps, so some counts have no sample.
      samples[e.time().physicsStepCount] = {o->transform().localPosition().x, ts.isTweening(*o), done};
    }
    for (const auto& [step, s] : samples) {
      SCOPED_TRACE(testing::Message() << "after step " << step);
      EXPECT_EQ(s.tweening, step < 25);
      EXPECT_EQ(s.done, step < 25 ? 0 : 1);
      if (step >= 25) {
        // Exact on purpose: the last step has to land on the target itself, not on a value rounded
        // close to it.
        EXPECT_EQ(s.x, -24.0f);
      } else if (step > 0) {
        EXPECT_GT(s.x, -24.0f);
      }
    }
  }
  // Counts the comparisons made, since the loop below would pass without checking anything if no
  // step counts matched.
  std::size_t compared = 0;
  for (int fps : {30, 144})
    for (const auto& [step, s] : byRate[fps])
      if (auto it = byRate[60].find(step); it != byRate[60].end()) {
        EXPECT_EQ(s.x, it->second.x) << fps << " fps after step " << step;
        ++compared;
      }
  EXPECT_GT(compared, 20u);
}

// Step tweens are frozen with the game's time; a tween on the frame clock (a menu screen
// easing in) moves in real time even at a time scale of 0.00001.
TEST(TweenClock, FrameTweensRunInRealTimeWhileTheGameIsFrozen) {
  struct Case {
    const char* name;
    bool onFrame;
    float timeScale;
    float expectX;
  };
  for (const Case& c : {Case{"step, running", false, 1.0f, 10.0f}, Case{"step, frozen", false, 0.00001f, 0.0f},
                        Case{"frame, running", true, 1.0f, 10.0f}, Case{"frame, frozen", true, 0.00001f, 10.0f},
                        Case{"frame, stopped", true, 0.0f, 10.0f}}) {
    SCOPED_TRACE(c.name);
    Engine e;
    auto& ts = e.system<TweenSystem>();
    Object* o = e.createObject("Screen");
    e.setTimeScale(c.timeScale);
    // 0.18 s is shorter than the 0.25 s run below, so a tween whose clock is moving has time to
    // finish.
    auto h = ts.moveLocalX(*o, 10, 0.18f);
    if (c.onFrame) h.onFrame();
    for (int i = 0; i < 15; ++i) e.runFrame(1.0 / 60);  // 0.25 s of real time
    EXPECT_EQ(o->transform().localPosition().x, c.expectX);
    // A tween held at 0 must still count as running: frozen is not the same as finished or
    // dropped.
    EXPECT_EQ(ts.isTweening(*o), c.expectX != 10.0f);
  }
}

TEST_F(TweenTest, CompletionRunsOnceAndADestroyedObjectEndsQuietly) {
  int done = 0;
  tweens.moveLocalY(*obj, -2, 0.5f).onComplete([&] { ++done; });
  Object* doomed = engine.createObject("Doomed");
  int doomedDone = 0;
  tweens.moveLocalY(*doomed, -2, 0.5f).onComplete([&] { ++doomedDone; });
  engine.runFor(0.1);
  doomed->destroy();
  engine.runFor(1.0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(doomedDone, 0);
  // The destroyed object's tween has to be removed as well, not merely kept from calling its
  // completion.
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, ANewTweenOfTheSamePropertyReplacesTheRunningOne) {
  tweens.moveLocalX(*obj, 100, 1.0f);
  auto y = tweens.moveLocalY(*obj, 5, 1.0f);
  engine.runFor(0.2);
  // Replaces the first x tween at 0.2 s and ends at about 0.7 s. Had the first kept running until
  // 1 s, it would have written last and left x at 100.
  auto second = tweens.moveLocalX(*obj, -3, 0.5f);
  engine.runFor(2.0);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, -3.0f);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().y, 5.0f) << "another axis is another property";
  EXPECT_FALSE(second.active());
  EXPECT_FALSE(y.active());
}

TEST_F(TweenTest, ACompletionMayStartTheNextTween) {
  // The next tween is for the same property of the same object, and it starts while the first is
  // being finished. It must not be discarded along with the first.
  tweens.moveLocalX(*obj, 1, 0.2f).onComplete([&] { tweens.moveLocalX(*obj, 2, 0.2f); });
  engine.runFor(1.0);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 2.0f);
}

}  // namespace
}  // namespace sl
