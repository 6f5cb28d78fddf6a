// Particle effects: play, stop, emit, lifetimes and motion in scaled time, a moving emitter.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "engine/render/renderer.h"

using namespace sl;

namespace {
struct Particles : ::testing::Test {
  Engine engine;
  ParticleSystem* fx = nullptr;
  void SetUp() override {
    Object* o = engine.createObject("Dust");
    fx = o->addComponent<ParticleSystem>();
    fx->playOnAwake = false;
    fx->stop();
    fx->rate = 50;
    fx->lifetime = 1;
    fx->speed = 2;
    fx->spread = 0;
    fx->maxParticles = 1000;
  }
  // Frames of 0.02 s of real time.
  void run(double seconds) { engine.runFor(seconds, 0.02); }
};
}  // namespace

TEST_F(Particles, PlayEmitsAtTheRateAndStopLetsTheLiveOnesFinish) {
  EXPECT_FALSE(fx->isPlaying());
  run(0.5);
  EXPECT_EQ(fx->aliveCount(), 0u);
  fx->play();
  EXPECT_TRUE(fx->isPlaying());
  run(0.5);
  EXPECT_NEAR(static_cast<double>(fx->aliveCount()), 25.0, 2.0);
  fx->stop();
  EXPECT_FALSE(fx->isPlaying());
  std::size_t alive = fx->aliveCount();
  run(0.1);
  EXPECT_LE(fx->aliveCount(), alive);
  EXPECT_GT(fx->aliveCount(), 0u);
  run(1.5);  // lifetimes are at most 1.2 s
  EXPECT_EQ(fx->aliveCount(), 0u);
}

TEST_F(Particles, EmitBurstsAtOnceCappedByTheLimitAndQuality) {
  fx->emit(30);
  EXPECT_EQ(fx->aliveCount(), 30u);
  EXPECT_FALSE(fx->isPlaying());  // a burst does not start continuous emission
  fx->maxParticles = 40;
  fx->emit(30);
  EXPECT_EQ(fx->aliveCount(), 40u);
  fx->clear();
  // The quality preset caps every system too.
  engine.system<Renderer>().setQualityLevel(0);
  fx->maxParticles = 1000;
  fx->emit(1000);
  EXPECT_EQ(static_cast<int>(fx->aliveCount()), Renderer::preset(0).maxParticles);
}

TEST_F(Particles, MotionFollowsScaledTimeGravityAndTheEmittersAxis) {
  fx->gravity = 1;
  fx->transform().setEulerAngles({0, 0, -90});  // up axis turned to +x
  fx->emit(1);
  ASSERT_EQ(fx->aliveCount(), 1u);
  Vec3 v0 = fx->particles()[0].velocity;
  EXPECT_NEAR(v0.x, 2, 1e-4);
  EXPECT_NEAR(v0.y, 0, 1e-4);
  engine.setTimeScale(0);
  engine.runFrames(10, 0.02);
  EXPECT_EQ(fx->particles()[0].position, (Vec3{0, 0, 0}));  // paused time, nothing moves
  engine.setTimeScale(1);
  engine.runFrames(10, 0.02);
  const Particle& p = fx->particles()[0];
  EXPECT_NEAR(p.position.x, 2 * 0.2, 1e-3);
  EXPECT_LT(p.position.y, -0.15);  // pulled down: about -g t^2 / 2 = -0.196
  EXPECT_NEAR(p.velocity.y, -9.81 * 0.2, 1e-3);
}

TEST_F(Particles, MovingTheObjectMovesTheEmitterButNotLiveParticles) {
  fx->speed = 0;
  fx->emit(1);
  fx->transform().setPosition({5, 1, 0});
  fx->emit(1);
  engine.runFrames(3);
  ASSERT_EQ(fx->aliveCount(), 2u);
  EXPECT_EQ(fx->particles()[0].position, (Vec3{0, 0, 0}));
  EXPECT_EQ(fx->particles()[1].position, (Vec3{5, 1, 0}));
}

TEST_F(Particles, AOneShotEffectEndsAfterItsDurationAndPlayOnAwakeStarts) {
  fx->loop = false;
  fx->duration = 0.3f;
  fx->play();
  run(0.2);
  EXPECT_TRUE(fx->isPlaying());
  run(0.2);
  EXPECT_FALSE(fx->isPlaying());
  auto* fresh = engine.createObject("Fountain")->addComponent<ParticleSystem>();
  EXPECT_TRUE(fresh->isPlaying());  // play on awake is the default
  fresh->object().setActive(false);
  EXPECT_FALSE(fresh->isPlaying());
}
