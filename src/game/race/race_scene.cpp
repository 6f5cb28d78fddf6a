#include "game/race/race_scene.h"

#include <cmath>
#include <random>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/state/game_constant.h"

namespace sl::game {

SL_REGISTER_COMPONENT(Gameplay_Mode_Select) {
  reg.field("stunt", &Gameplay_Mode_Select::stunt).field("race", &Gameplay_Mode_Select::race);
}

SL_REGISTER_COMPONENT(RaceMover) {
  reg.field("travel", &RaceMover::travel).field("period", &RaceMover::period).field("phase", &RaceMover::phase);
}

bool playsRace(int mode) { return mode == kModeRace || mode == kModeRaceLevels; }

namespace {
struct SeedState {
  std::uint32_t seed = std::random_device{}();
  bool held = false;
};
SeedState& seedState() {
  static SeedState s;
  return s;
}
}  // namespace

std::uint32_t raceSeed() { return seedState().seed; }
void newRaceSeed() {
  if (!seedState().held) seedState().seed = std::random_device{}();
}
void holdRaceSeed(std::uint32_t seed) { seedState() = {seed, true}; }
void releaseRaceSeed() { seedState().held = false; }

int twoRacerTrack(std::uint32_t seed) {
  // mt19937's sequence is fixed by the standard (a distribution's is not): a replay's track
  // depends on the seed alone.
  std::mt19937 rng(seed);
  return rng() % 2 == 0 ? 10 : 11;
}

void Gameplay_Mode_Select::onCreate() {
  newRaceSeed();  // each attempt draws its own; a playback holds the one it plays
  const bool racing = playsRace(engine().settings().getInt(GameConstant::ModePref, kModeStunt));
  // The opponent's bike and rider share a layer: they meet the player's bike (rams) but not
  // each other, and not the player's rider, whose every touch would throw him.
  const int opponent = engine().layerNumber("Opponent"), ragdoll = engine().layerNumber("Ragdoll");
  if (racing && opponent >= 0) {
    auto& physics = engine().system<PhysicsWorld>();
    physics.ignoreLayerCollision(opponent, opponent, true);
    if (ragdoll >= 0) physics.ignoreLayerCollision(opponent, ragdoll, true);
  }
  for (auto& s : stunt)
    if (Object* o = s.get()) o->setActive(!racing);
  if (Object* r = race.get()) r->setActive(racing);
}

void RaceMover::onFirstFrame() {
  start_ = object().transform().position();
  t_ = phase * period;
}

void RaceMover::onPhysicsStep() {
  // A period of zero or less leaves the object at rest and keeps the division below valid.
  if (period <= 0) return;
  t_ += engine().time().fixedDeltaTime;
  // The share runs 0, 1, 0 over one period: with period 4, time 1 gives 0.5, time 2 gives 1 and
  // time 4 is back at 0.
  const float s = 0.5f - 0.5f * std::cos(static_cast<float>(t_ / period) * 6.2831853f);
  const Vec3 p = start_ + travel * s;
  if (auto* b = object().getComponent<RigidBody>())
    b->setPosition(p);
  else
    object().transform().setPosition(p);
}

}  // namespace sl::game
