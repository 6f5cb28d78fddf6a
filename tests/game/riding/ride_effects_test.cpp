// Dust and sparks on the real bikes and grounds: where they come from, and that a ride is the
// same without them.
#include "game/riding/ride_presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "engine/settings/settings.h"
#include "game/riding/camera_look_ahead.h"
#include "game/riding/ground_dust.h"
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

// The colours a world template gives its ground's spray and dust, read from the file.
struct WorldGround {
  Color spray, dust;
};

WorldGround groundOfWorld(const std::string& world) {
  std::ifstream in(fs::path(STUNTLINE_TEST_DIR) / ".." / "assets" / "templates" / "worlds" / (world + ".json"));
  const nlohmann::json doc = nlohmann::json::parse(in);
  auto color = [](const nlohmann::json& c) { return Color{c[0], c[1], c[2], c[3]}; };
  for (const auto& ch : doc["objects"][0]["children"])
    for (const auto& c : ch.value("components", nlohmann::json::array()))
      if (c["type"] == "GroundDust") return {color(c["spray"]), color(c["dust"])};
  throw std::runtime_error(world + ": no GroundDust");
}

float lightness(const Color& c) { return (c.r + c.g + c.b) / 3.0f; }

// On each world's first level the rear wheel under power throws that world's ground and a landing
// puffs it, whatever the bike's own template says: snow on snow, sand on sand, dirt in the forest.
TEST(RideEffects, TheSprayAndTheDustAreTheColourOfTheWorldsGround) {
  struct Case {
    int level;
    const char* world;
  };
  float sprayLight[3] = {};
  int i = 0;
  for (const Case& c : {Case{1, "forest"}, Case{5, "desert"}, Case{9, "snow"}}) {
    SCOPED_TRACE(c.world);
    const WorldGround want = groundOfWorld(c.world);
    CourseRide ride({"Level1", c.level},
                    std::make_shared<ScriptedInput>(ScriptedInput::parse("0 keydown Up\n", "gas")));
    while (ride.time() < 6.5 && !ride.crashed()) ride.frame();  // through the count-in, then under power
    ASSERT_FALSE(ride.crashed());
    Motorcycle_Controller* bike = ride.bike();
    ASSERT_NE(bike, nullptr);
    auto* fx = bike->object().getComponent<RideEffects>();
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->groundApplied(), GroundDust::inst.get()) << "the world's ground is in the scene";
    const ParticleSystem& dirt = *bike->dirt;
    EXPECT_GT(dirt.aliveCount(), 5u) << "the rear wheel throws it under power";
    EXPECT_EQ((Color{dirt.color.r, dirt.color.g, dirt.color.b, 1}),
              (Color{want.spray.r, want.spray.g, want.spray.b, 1}));
    EXPECT_GT(dirt.color.a, 0.5f) << "the spray keeps its own fade";
    EXPECT_EQ(dirt.endColor.a, 0.0f);
    for (const ParticleSystem* puff : {fx->landingDust.get(), fx->crashDust.get()}) {
      ASSERT_NE(puff, nullptr);
      EXPECT_EQ((Color{puff->color.r, puff->color.g, puff->color.b, 1}),
                (Color{want.dust.r, want.dust.g, want.dust.b, 1}));
    }
    sprayLight[i++] = lightness(dirt.color);
  }
  EXPECT_GT(sprayLight[2], 0.8f) << "snow throws white-grey, not brown";
  EXPECT_LT(sprayLight[0], sprayLight[1]) << "forest earth is darker than desert sand";
  EXPECT_LT(sprayLight[1], sprayLight[2]) << "and sand darker than snow";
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
