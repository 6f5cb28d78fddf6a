// Dust and sparks on the real bikes and grounds: where they come from, and that a ride is the
// same without them.
#include "game/riding/ride_presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "engine/settings/settings.h"
#include "game/riding/camera_look_ahead.h"
#include "game/stunt/course/course_ride.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;

RideEffects& effectsOf(testing::PracticeRide& ride) {
  auto* fx = ride.bike().object().getComponent<RideEffects>();
  if (!fx) throw std::runtime_error("no ride effects on the bike");
  return *fx;
}

TEST(RideEffects, TheRearWheelThrowsDirtUnderPowerAndALandingPuffsDust) {
  testing::PracticeRide ride;  // from the start, over the table top and down its landing
  RideEffects& fx = effectsOf(ride);
  ParticleSystem& dirt = *ride.bike().dirt;
  ParticleSystem& dust = *fx.landingDust;
  ride.frames(30);
  EXPECT_EQ(dirt.aliveCount(), 0u) << "standing still";
  ride.key(Key::Up, true);
  ride.seconds(1.0);
  EXPECT_GT(dirt.aliveCount(), 10u) << "under power on the ground";
  // Thrown back from the rear wheel, behind the bike.
  float meanX = 0;
  for (const Particle& p : dirt.particles()) meanX += p.position.x / static_cast<float>(dirt.aliveCount());
  EXPECT_LT(meanX, ride.bodyPos().x);
  EXPECT_EQ(dust.aliveCount(), 0u) << "no landing yet";
  std::size_t mostDust = 0;
  float puffX = 0;
  while (ride.bodyPos().x < 110.0f && ride.engine.time().time < 20.0) {
    const int before = fx.landings();
    ride.frames(1);
    if (fx.landings() > before) {
      mostDust = std::max(mostDust, dust.aliveCount());
      puffX = dust.particles().empty() ? 0 : dust.particles().back().position.x;
    }
  }
  ASSERT_FALSE(Motorcycle_Controller::crash);
  EXPECT_GE(fx.landings(), 1) << "the table top's landing";
  EXPECT_GE(mostDust, static_cast<std::size_t>(fx.landingPuff));
  EXPECT_GT(puffX, 84.0f) << "where the bike came down, past the table top";
  ride.key(Key::Up, false);
  ride.seconds(1.5);
  EXPECT_EQ(dirt.aliveCount(), 0u) << "the gas let go, the dirt settles";
  EXPECT_EQ(dust.aliveCount(), 0u) << "the puff has died away";
}

TEST(RideEffects, ACrashThrowsSparksAndDustOnce) {
  testing::PracticeRide ride(0, 169.0f - 8.0f);  // into the low beam
  RideEffects& fx = effectsOf(ride);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 15.0));
  ride.frames(1);
  EXPECT_EQ(fx.crashes(), 1);
  const std::size_t sparks = fx.crashSparks->aliveCount();
  EXPECT_GE(sparks, static_cast<std::size_t>(fx.sparks) / 2);
  EXPECT_GT(fx.crashDust->aliveCount(), 0u);
  for (const Particle& p : fx.crashSparks->particles())
    EXPECT_LT(std::hypot(p.position.x - ride.bodyPos().x, p.position.y - ride.bodyPos().y), 3.0f) << "at the bike";
  ride.seconds(2.0);
  EXPECT_EQ(fx.crashes(), 1) << "one burst a crash";
  EXPECT_EQ(fx.crashSparks->aliveCount(), 0u) << "sparks die out quickly";
}

TEST(RideEffects, ReducedMotionKeepsTheDustAndDropsTheFlashes) {
  testing::PracticeRide ride(0, 169.0f - 8.0f);  // into the low beam
  ride.engine.settings().setInt(CameraLookAhead::kReducedMotionKey, 1);
  RideEffects& fx = effectsOf(ride);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 15.0));
  ride.frames(1);
  EXPECT_EQ(fx.crashes(), 1);
  EXPECT_EQ(fx.crashSparks->aliveCount(), 0u) << "no sparks";
  EXPECT_GT(fx.crashDust->aliveCount(), 0u) << "the dust stays";
  EXPECT_FALSE(ride.bike().backflipParticle->enabled()) << "the flip bursts do not flash";
  EXPECT_FALSE(ride.bike().frontflipParticle->enabled());
  ride.engine.settings().setInt(CameraLookAhead::kReducedMotionKey, 0);
  ride.frames(1);
  EXPECT_TRUE(ride.bike().backflipParticle->enabled()) << "switched off again, they are back";
}

// Level 1's proof ride, frame for frame, with every particle system of the scene taken away:
// the bike ends on the same frame at the same place to the last bit.
TEST(RideEffects, AProofRideIsTheSameWithoutAnyParticles) {
  const std::string script =
      (fs::path(STUNTLINE_TEST_DIR) / ".." / "assets" / "levels" / "proofs" / "level_01.txt").string();
  struct End {
    std::int64_t frames;
    Vec3 at;
    int emitted;
  };
  auto ride = [&](bool particles) {
    CourseRide r({}, std::make_shared<ScriptedInput>(ScriptedInput::load(script)));
    int emitted = 0;
    auto& world = r.engine().system<ParticleWorld>();
    while (!r.finished() && r.time() < 120) {
      if (!particles) {
        const auto all = world.systems();  // a respawned bike brings its own
        for (ParticleSystem* p : all) p->object().destroy();
      }
      r.frame();
      for (ParticleSystem* p : world.systems()) emitted += static_cast<int>(p->aliveCount());
    }
    EXPECT_TRUE(r.finished());
    return End{r.frameCount(), r.position(), emitted};
  };
  const End with = ride(true), without = ride(false);
  EXPECT_GT(with.emitted, 0);
  EXPECT_EQ(without.emitted, 0);
  EXPECT_EQ(with.frames, without.frames);
  EXPECT_EQ(with.at, without.at);
}

}  // namespace
}  // namespace sl::game
