#pragma once
// The few calls the riding components make on text and sound, in one place.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class Object;
class Text;
class AudioSource;
class ParticleSystem;
}  // namespace sl

namespace sl::game {

class GroundDust;
class Motorcycle_Controller;

void setText(Text* text, const std::string& value);
// Shows a hidden text with a new value (enables the widget and its object).
void showText(Text* text, const std::string& value);
// The engine sound on the bike body.
Ref<AudioSource> engineSoundOf(Object& body);
Ref<AudioSource> soundOf(Object& o);
// A crash sound player: not playing on creation, linear roll-off.
Ref<AudioSource> addCrashSound(Object& o, const AssetRef& clip);
void play(AudioSource* s);
void setPitch(AudioSource* s, float pitch);

// The bike's dust and sparks: a puff where a wheel comes down from a jump, sparks and dust
// where the bike goes down in a crash. It sits on the bike's root beside the controller and only
// watches it, after the frame's physics: particles never touch a body, so rides and replays
// are the same with or without them.
class RideEffects : public Component {
 public:
  Ref<ParticleSystem> landingDust, crashSparks, crashDust;
  float minAirTime = 0.3f;  // s in the air before touching down counts as a landing
  int landingPuff = 10;     // particles for a landing after minAirTime, more for longer jumps
  int maxLandingPuff = 28;
  int sparks = 36, crashPuff = 18;
  // With reduced motion on there are no flashes: no sparks, and the flip bursts stay dark.
  // The dust stays: it drifts, it does not flash.

  void onLateFrame() override;
  int landings() const { return landings_; }
  // The colours the world's ground gave the spray and the puffs (GroundDust), once applied.
  const GroundDust* groundApplied() const { return ground_; }
  int crashes() const { return crashes_; }

 private:
  float airTime_ = 0;
  void takeGroundColours(Motorcycle_Controller& bike);
  bool wasCrashed_ = false;
  const GroundDust* ground_ = nullptr;
  int landings_ = 0, crashes_ = 0;
};

}  // namespace sl::game
