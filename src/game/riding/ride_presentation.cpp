/*
 * Holds the riding code's null-tolerant text and sound helpers and the component that turns a
 * bike's motion into particles. Once a frame, RideEffects colours its effects from the ground,
 * switches the flip flashes by the reduced-motion setting, then looks for a fresh crash and after
 * that for a landing. It works from edges: wasCrashed_ and airTime_ carry the last frame's state,
 * so a crash or a touchdown gives one burst rather than one a frame.
 */
#include "game/riding/ride_presentation.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/riding/body_trigger.h"
#include "game/riding/camera_look_ahead.h"
#include "game/riding/ground_dust.h"
#include "game/riding/motorcycle_controller.h"

namespace sl::game {

void setText(Text* text, const std::string& value) {
  if (text) text->setText(value);
}

void showText(Text* text, const std::string& value) {
  if (!text) return;
  text->setText(value);
  text->setEnabled(true);
  text->object().setActive(true);
}

Ref<AudioSource> engineSoundOf(Object& body) { return soundOf(body); }

// An object without an AudioSource gives an empty Ref, which play and setPitch accept as a null
// pointer and ignore.
Ref<AudioSource> soundOf(Object& o) {
  AudioSource* s = o.getComponent<AudioSource>();
  return s ? s->refAs<AudioSource>() : Ref<AudioSource>();
}

Ref<AudioSource> addCrashSound(Object& o, const AssetRef& clip) {
  auto* s = o.addComponent<AudioSource>();
  s->playOnAwake = false;
  s->spatial = true;  // linear roll-off with distance from the listener
  s->setClip(clip);
  return s->refAs<AudioSource>();
}

void play(AudioSource* s) {
  if (s) s->play();
}

void setPitch(AudioSource* s, float pitch) {
  if (s) s->pitch = pitch;
}

SL_REGISTER_COMPONENT(RideEffects) {
  reg.field("landingDust", &RideEffects::landingDust)
      .field("crashSparks", &RideEffects::crashSparks)
      .field("crashDust", &RideEffects::crashDust)
      .field("minAirTime", &RideEffects::minAirTime)
      .field("landingPuff", &RideEffects::landingPuff)
      .field("maxLandingPuff", &RideEffects::maxLandingPuff)
      .field("sparks", &RideEffects::sparks)
      .field("crashPuff", &RideEffects::crashPuff);
}

namespace {
void burstAt(ParticleSystem* fx, const Vec3& at, int n) {
  if (!fx || n <= 0) return;
  fx->object().transform().setPosition(at);
  fx->emit(n);
}
}  // namespace

void RideEffects::takeGroundColours(Motorcycle_Controller& bike) {
  const GroundDust* ground = GroundDust::inst.get();
  // Tints once per GroundDust, since the work is skipped while the same one stands. With none in
  // the scene yet, the next frame looks again.
  if (!ground || ground == ground_) return;
  // The colour is the ground's, the fade (alpha at birth and death) stays the effect's own.
  auto tint = [](ParticleSystem* fx, const Color& c) {
    if (!fx) return;
    fx->color = {c.r, c.g, c.b, fx->color.a};
    fx->endColor = {c.r, c.g, c.b, fx->endColor.a};
  };
  tint(bike.dirt.get(), ground->spray);
  tint(landingDust.get(), ground->dust);
  tint(crashDust.get(), ground->dust);
  ground_ = ground;
}

void RideEffects::onLateFrame() {
  auto* bike = object().getComponent<Motorcycle_Controller>();
  if (!bike || !bike->body || !bike->rearWheel || !bike->frontWheel) return;
  takeGroundColours(*bike);
  const float dt = engine().time().deltaTime;
  const bool reduced = engine().settings().getInt(CameraLookAhead::kReducedMotionKey, 0) != 0;
  // enabled() equal to reduced means the effect is in the wrong state, so setEnabled is called
  // only on a change.
  for (ParticleSystem* flash : {bike->backflipParticle.get(), bike->frontflipParticle.get()})
    if (flash && flash->enabled() == reduced) flash->setEnabled(!reduced);
  // The crash flags are the ridden bike's; a second bike in the scene (a ghost, a rival) has none.
  const bool ridden = Motorcycle_Controller::inst.get() == bike;
  const bool down = ridden && Motorcycle_Controller::crashed && !BodyTrigger::finish;
  // Only the step from riding to down counts; while the bike stays down wasCrashed_ blocks further
  // bursts.
  if (down && !wasCrashed_) {
    const Vec3 at = bike->body->position() + Vec3{0, -0.3f, 0};
    if (!reduced) burstAt(crashSparks.get(), at, sparks);
    burstAt(crashDust.get(), at, crashPuff);
    ++crashes_;
  }
  wasCrashed_ = down;
  // A bike that is down gathers no air time and raises no landing puff.
  if (down) return;

  if (bike->inAir()) {
    airTime_ += dt;
    return;
  }
  // Reached only with the bike on the ground, so airTime_ is the length of the jump just ended, or
  // 0 when it was already rolling. Hops shorter than minAirTime give no puff.
  if (airTime_ >= minAirTime) {
    // The lower wheel is the one that came down first; the puff starts where its tyre meets the ground.
    const Vec3 r = bike->rearWheel->position(), f = bike->frontWheel->position();
    const Vec3 at = (r.y < f.y ? r : f) + Vec3{0, -0.3f, 0};
    // Twelve more particles for each second beyond minAirTime, cut to a whole number. With the
    // defaults a jump of 1.0 s gives 10 + int(0.7 * 12) = 18, and from about 1.8 s on the cap of
    // 28 holds.
    const int n = std::min(maxLandingPuff, landingPuff + static_cast<int>((airTime_ - minAirTime) * 12.0f));
    burstAt(landingDust.get(), at, n);
    ++landings_;
  }
  airTime_ = 0;
}

}  // namespace sl::game
