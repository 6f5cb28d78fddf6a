#pragma once
// Obstacle parts that start to move when something reaches them: one-shot tweens toward fixed
// local end values, started from a trigger volume in front of the part or from a contact with
// the part itself. A second entry tweens toward the same end value; a respawn behind a part that
// has moved puts it back where it started (PartHome), so the obstacle meets the rider as new.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace sl {
class Engine;
}

namespace sl::game {

class animation_controller;

// One motion of a transform, from where it is now.
struct PartMotion {
  enum class Kind { MoveX, MoveY, MoveZ, Rotate, ScaleY };
  Kind kind;
  Vec3 value;  // a move or scale uses x; a rotation is local Euler degrees (x, y, z)
  float seconds;
};

// Starts the motion on o with the tween library's default easing. The first motion of a part
// gives it a PartHome holding where it was.
void startMotion(Object& o, const PartMotion& m);

// Where a moving part was before its first motion. Added by startMotion, not by scene files.
class PartHome : public Component {
 public:
  Vec3 position, scale{1, 1, 1};
  Quat rotation;
  Vec3 worldPosition;  // to tell which parts lie ahead of a respawn
  void record();
  // Stops the part's motions and puts it back.
  void restore();
};

// Puts back every moved part under root whose start lies ahead of x (world metres, less a
// little for a part whose pivot sits just behind its face). Returns how many moved back.
int sendPartsHomeAhead(Object& root, float x);

// The layer whose objects sink the barrels and stretch the net: the bike's own bodies.
inline constexpr const char* kRiderLayerName = "Motorcycle";
bool onRiderLayer(const Contact& c);

// The layer of the obstacles' trigger volumes. The rider's body triggers crash on whatever they
// touch, so this layer never meets the "Ragdoll" layer: riding into a volume is not a crash.
inline constexpr const char* kTriggerLayerName = "Ignore Raycast";
// Sets that rule in the physics layer matrix (once is enough; repeating it is harmless).
void keepRiderTriggersOut(Engine& engine);

// Base of the trigger volumes that move one part of the level's animation_controller.
class RegistryTrigger : public Component {
 public:
  void onCreate() override;

 protected:
  // Moves the named registry part; without a registry or with the part unset it writes one
  // error line (per component) and moves nothing.
  void moveRegistryPart(Ref<Object> animation_controller::*part, const char* partName, const PartMotion& m);

 private:
  bool reported_ = false;
};

#define SL_REGISTRY_TRIGGER(Name)                 \
  class Name : public RegistryTrigger {           \
   public:                                        \
    void onTriggerEnter(const Contact&) override; \
  };

SL_REGISTRY_TRIGGER(celling_triger)  // celling1 slides along its local x
SL_REGISTRY_TRIGGER(celling2)        // celling2 drops
SL_REGISTRY_TRIGGER(towersimple)     // tower rises
SL_REGISTRY_TRIGGER(towerstunts)     // tower_stunts turns upright
SL_REGISTRY_TRIGGER(ladder)          // lader slides along its local z
SL_REGISTRY_TRIGGER(lader2)          // lader2 slides along its local z
SL_REGISTRY_TRIGGER(pillar)          // pillar turns
SL_REGISTRY_TRIGGER(boatanmation)    // boat1 turns
SL_REGISTRY_TRIGGER(swing_wood)      // swing_boat sinks slowly
#undef SL_REGISTRY_TRIGGER

// The beach rises when something enters, and the second section slides away when it leaves.
class beach : public RegistryTrigger {
 public:
  void onTriggerEnter(const Contact&) override;
  void onTriggerExit(const Contact&) override;
};

// A net that drops to its own target height.
class jali : public Component {
 public:
  Ref<Object> net;
  float value = 0;
  void onCreate() override;
  void onTriggerEnter(const Contact&) override;
};

// A two-leaf gate that swings open for the player only.
class opengate : public Component {
 public:
  Ref<Object> gate1, gate2;
  void onCreate() override;
  void onTriggerEnter(const Contact& c) override;
};

// A floating barrel: sinks a little while the bike is on it, floats back when a contact ends.
// A wheel resting on the sinking barrel parts from it for a physics step or two now and then;
// the float-back therefore waits kFloatBackDelay and is dropped if the bike touches it again
// meanwhile, or the barrel would bob instead of sinking.
class barell_floating : public Component {
 public:
  static constexpr float kFloatBackDelay = 0.1f;
  void onCollisionEnter(const Contact& c) override;
  void onCollisionExit(const Contact& c) override;
  void onPhysicsStep() override;

 private:
  // Physics steps until the float-back starts (0: none waiting). Counted in steps, as the
  // sinking itself moves, so the barrel rides the same at any frame rate.
  int floatBackSteps_ = 0;
};

// A net that stretches when the bike hits it.
class jali_collion : public Component {
 public:
  void onCollisionEnter(const Contact& c) override;
};

}  // namespace sl::game
