/*
 * Simulates billboard particles on the CPU. An enabled ParticleSystem enrols itself with
 * ParticleWorld, whose frameStep passes the frame's delta time to simulate; that ages and moves
 * the live particles, drops the expired ones and then emits new ones through emit and spawnOne.
 * Spawning draws from the emitter's own generator, so the order of the random01 calls is part of
 * what a seed reproduces.
 */
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/renderer.h"
#include "engine/scene/registry.h"

namespace sl {

float ParticleSystem::random01() {
  // xorshift32: cheap, and the same seed gives the same burst in tests and replays.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The low 24 bits over 2^24 give a value from 0 up to, but not including, 1; a float holds 24
  // bits exactly, so nothing rounds up to 1.
  return static_cast<float>(rng_ & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Xorshift can never leave state 0, so a zero seed becomes 1. play() does not reseed: a second
// burst continues the sequence.
void ParticleSystem::onCreate() { rng_ = seed != 0 ? static_cast<std::uint32_t>(seed) : 1u; }

void ParticleSystem::onEnable() {
  engine().system<ParticleWorld>().add(this);
  if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
  if (auto* w = engine().findSystem<ParticleWorld>()) w->remove(this);
  playing_ = false;
}

void ParticleSystem::play() {
  playing_ = true;
  playedFor_ = 0;
  emitAccumulator_ = 0;
}

void ParticleSystem::stop() { playing_ = false; }
void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int n) {
  for (int i = 0; i < n; ++i) spawnOne();
}

// The smaller of the emitter's own cap and the renderer's quality cap, never below 0: 500 against
// 200 gives 200. It only blocks new spawns; live particles above a lowered cap die naturally.
static int effectiveMax(const ParticleSystem& p) {
  int cap = p.maxParticles;
  if (auto* r = p.engine().findSystem<Renderer>()) cap = std::min(cap, r->quality().maxParticles);
  return std::max(cap, 0);
}

void ParticleSystem::spawnOne() {
  if (static_cast<int>(particles_.size()) >= effectiveMax(*this)) return;
  // A direction in the cone around the emitter's up axis.
  float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad);
  // Drawing the cosine evenly spreads directions evenly over the cone's surface instead of
  // crowding the axis. A spread of 25 gives cosMax of about 0.906, so cz falls between that and 1.
  float cz = 1.0f - random01() * (1.0f - cosMax);
  float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
  float phi = 2 * kPi * random01();
  Vec3 local{sz * std::cos(phi), cz, sz * std::sin(phi)};
  Particle p;
  p.position = transform().position();
  p.velocity = transform().transformDirection(local) * speed;
  // Varies each life between 0.8 and 1.2 times the setting; the floor keeps it positive when the
  // setting is 0.
  p.lifetime = std::max(lifetime * (0.8f + 0.4f * random01()), 1e-3f);
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  const float g = -9.81f * gravity;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y += g * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
      particles_.end());
  if (!playing_) return;
  playedFor_ += dt;
  if (!loop && playedFor_ > duration) {
    playing_ = false;
    return;
  }
  // Carries the fraction of a particle between frames. At rate 20 and dt 0.016 each frame adds
  // 0.32, so the fourth reaches 1.28, spawns one and keeps 0.28.
  emitAccumulator_ += rate * dt;
  int n = static_cast<int>(emitAccumulator_);
  emitAccumulator_ -= static_cast<float>(n);
  emit(n);
}

void ParticleWorld::add(ParticleSystem* p) {
  if (std::find(systems_.begin(), systems_.end(), p) == systems_.end()) systems_.push_back(p);
}
void ParticleWorld::remove(ParticleSystem* p) { std::erase(systems_, p); }

void ParticleWorld::frameStep() {
  float dt = engine_.time().deltaTime;
  // A copy: a system may be disabled by something it triggers (not today, but cheap).
  auto list = systems_;
  for (ParticleSystem* p : list) p->simulate(dt);
}

SL_REGISTER_COMPONENT(ParticleSystem) {
  reg.field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("loop", &ParticleSystem::loop)
      .field("duration", &ParticleSystem::duration)
      .field("rate", &ParticleSystem::rate)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("spread", &ParticleSystem::spread)
      .field("size", &ParticleSystem::size)
      .field("endSize", &ParticleSystem::endSize)
      .field("color", &ParticleSystem::color)
      .field("endColor", &ParticleSystem::endColor)
      .field("gravity", &ParticleSystem::gravity)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("seed", &ParticleSystem::seed)
      .op("play", &ParticleSystem::play)
      .op("stop", &ParticleSystem::stop)
      .op("emit", &ParticleSystem::emit);
}

}  // namespace sl
