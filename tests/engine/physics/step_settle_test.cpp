// What a physics step destroys leaves the world before the next step, and what it makes starts
// before the next step: a frame of five steps comes out the same as five frames of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/physics/rigid_body.h"
#include "physics_fixture.h"

namespace sl::test {
namespace {

// Pushes its body along x every step from its first one on, and notes which step that was.
struct Pusher : Component {
  Ref<RigidBody> body;
  std::int64_t startedAt = -1, firstStep = -1;
  void onFirstFrame() override { startedAt = engine().time().physicsStepCount; }
  void onPhysicsStep() override {
    if (firstStep < 0) firstStep = engine().time().physicsStepCount;
    if (RigidBody* b = body.get()) b->addForce({4, 0, 0});
  }
};

// At step `at` (counted from 0) destroys the box under the stack and drops a pushed box in.
struct Swapper : Component {
  std::int64_t at = 0;
  Ref<Object> doomed;
  Ref<Pusher> made;
  std::function<Object*()> make;
  void onPhysicsStep() override {
    if (engine().time().physicsStepCount != at) return;
    if (Object* d = doomed.get()) d->destroy();
    made = make()->getComponent<Pusher>()->refAs<Pusher>();
  }
};

struct Outcome {
  std::uint64_t hash = 0;
  std::int64_t startedAt = -1, firstStep = -1;
};

std::uint64_t mix(std::uint64_t h, const Vec3& v) {
  for (float f : {v.x, v.y, v.z}) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

class StepSettle : public PhysicsTest {
 public:
  // The same 60 steps, with the swap in step `at`, run in frames of frameTime.
  Outcome ride(double frameTime, std::int64_t at) {
    ground();
    auto [base, baseBody] = body("Base", {0, 0.5f, 0});
    auto [top, topBody] = body("Top", {0, 1.5f, 0});
    auto [side, sideBody] = body("Side", {-1.6f, 0.5f, 0});
    (void)base;
    (void)top;
    (void)side;
    (void)baseBody;
    auto* swap = engine.createObject("Swapper")->addComponent<Swapper>();
    swap->at = at;
    swap->doomed = base->ref();
    swap->make = [this] {
      auto [o, rb] = body("New", {-3.2f, 0.6f, 0});
      auto* p = o->addComponent<Pusher>();
      p->body = rb->refAs<RigidBody>();
      return o;
    };
    const std::int64_t steps = 60;
    while (engine.time().physicsStepCount < steps) {
      // The last frame takes only what is left, so every run ends after the same step.
      const double left = static_cast<double>(steps - engine.time().physicsStepCount) * 0.02;
      engine.runFrame(std::min(frameTime, left));
    }
    EXPECT_EQ(engine.time().physicsStepCount, steps);
    Outcome out;
    for (RigidBody* b : {topBody, sideBody}) {
      out.hash = mix(out.hash, b->position());
      out.hash = mix(out.hash, b->velocity());
    }
    if (Pusher* p = swap->made.get()) {
      out.hash = mix(out.hash, p->body->position());
      out.startedAt = p->startedAt;
      out.firstStep = p->firstStep;
    }
    return out;
  }
};

// One engine per run: a fixture's engine rides once.
Outcome rideOnce(double frameTime, std::int64_t at) {
  struct Run : StepSettle {
    void TestBody() override {}
  } run;
  return run.ride(frameTime, at);
}

TEST(StepSettle, ASwapInsideAFrameOfManyStepsRidesAsInFramesOfOne) {
  // Swaps at the first, a middle and the last step of a five-step frame.
  for (std::int64_t at : {10, 12, 14}) {
    const Outcome one = rideOnce(0.02, at);
    EXPECT_EQ(one.startedAt, at + 1) << "the new box starts after the step that made it";
    EXPECT_EQ(one.firstStep, at + 1) << "and steps from the next one";
    for (double frame : {0.1, 0.06, 1.0 / 144, 1.0 / 30}) {
      const Outcome o = rideOnce(frame, at);
      EXPECT_EQ(o.hash, one.hash) << "swap at step " << at << ", frames of " << frame << " s";
      EXPECT_EQ(o.firstStep, one.firstStep) << "swap at step " << at << ", frames of " << frame << " s";
      EXPECT_EQ(o.startedAt, one.startedAt) << "swap at step " << at << ", frames of " << frame << " s";
    }
  }
}

}  // namespace
}  // namespace sl::test
