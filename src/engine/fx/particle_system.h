#pragma once
// Billboard particles: emitted from the object's position in a cone around its up axis,
// simulated in scaled time, drawn by the renderer. Particles live in world space, so moving
// the emitter leaves the ones already emitted behind.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/subsystem.h"

namespace sl {

struct Particle {
  Vec3 position, velocity;
  float age = 0, lifetime = 1;
};

class ParticleSystem : public Component {
 public:
  bool playOnAwake = true;
  bool loop = true;
  float duration = 1.0f;       // seconds of emission per play when not looping
  float rate = 20.0f;          // particles per second while playing
  float lifetime = 1.0f;       // seconds
  float speed = 2.0f;          // initial speed
  float spread = 25.0f;        // cone half-angle around the object's up axis, degrees
  float size = 0.3f;           // world units, at birth
  float endSize = 0.6f;        // at death
  Color color{1, 1, 1, 1};     // at birth
  Color endColor{1, 1, 1, 0};  // at death
  float gravity = 0.0f;        // multiplier of -9.81 m/s^2 along world y
  int maxParticles = 500;
  int seed = 1;

  void play();
  void stop();   // stops emitting; live particles finish their lives
  void clear();  // removes live particles
  bool isPlaying() const { return playing_; }
  // Emits n particles at once (whether playing or not).
  void emit(int n);
  // Advances the simulation by dt seconds (the particle subsystem calls it each frame).
  void simulate(float dt);

  const std::vector<Particle>& particles() const { return particles_; }
  std::size_t aliveCount() const { return particles_.size(); }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void spawnOne();
  float random01();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emitAccumulator_ = 0;
  float playedFor_ = 0;
  std::uint32_t rng_ = 1;
};

// Steps every enabled particle system once per frame in scaled time.
class ParticleWorld : public Subsystem {
 public:
  explicit ParticleWorld(Engine& engine) : engine_(engine) {}
  void add(ParticleSystem* p);
  void remove(ParticleSystem* p);
  const std::vector<ParticleSystem*>& systems() const { return systems_; }
  void frameStep() override;

 private:
  Engine& engine_;
  std::vector<ParticleSystem*> systems_;
};

}  // namespace sl
