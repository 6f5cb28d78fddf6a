#pragma once
// The rideable bike: turns the rider's input into forces on the bike's bodies, counts flips,
// lets the rider go as a ragdoll after a crash and respawns at the last checkpoint.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "game/riding/ride_logic.h"

namespace sl {
class RigidBody;
class HingeJoint;
class ConfigurableJoint;
class ParticleSystem;
class Text;
class AudioSource;
}  // namespace sl

namespace sl::game {

class Motorcycle_Controller : public Component {
 public:
  // Shared by every bike of the process.
  static inline bool crash = false;               // a rider trigger reported a contact
  static inline bool crashed = false;             // the crash response ran for the current bike
  static inline bool isControllable = true;       // input, driving and leaning are on
  static inline int score = 0;                    // running stunt score
  static inline Ref<Motorcycle_Controller> inst;  // the most recently created bike
  // Back to the last checkpoint at the next physics step, as C would (the level's tap of the
  // restart key asks for it; a replay carries it as a game bit).
  static inline bool respawnAsked = false;
  // A level that restarts itself in place hears R; without one (the practice ground) the
  // bike's R after a crash reloads the scene.
  static inline bool levelTakesRestart = false;

  // Parts of the assembly, set in the template.
  Ref<RigidBody> body, frontFork, rearFork, frontWheel, rearWheel;
  Ref<HingeJoint> leftHand, rightHand, leftFoot, rightFoot;
  Ref<ConfigurableJoint> hips;
  Ref<ParticleSystem> dirt, backflipParticle, frontflipParticle;
  Ref<Text> scoreText;
  Ref<Object> transformcamera;
  Ref<Object> mobileButtons;

  // Tuning.
  float speed = 60;
  float groundedWeightFactor = 20;
  float inAirRotationSpeed = 10;
  float wheelieStrength = 15;
  float leanSpeed = 2;
  Vec3 leanBackwardTargetPosition{0, 0, 0};
  Vec3 leanForwardTargetPosition{0, 0, 0};
  // Handling aids; 0 leaves each one off.
  float wheelSpinLimit = 0;    // rad/s, the wheels' top spin (sets top speed); 0: `speed`
  float wheelieHoldAngle = 0;  // degrees: leaning back on the ground eases off toward it
  float airSpinStop = 0;       // 1/s: in the air without lean input the spin dies at this rate

  // Variant.
  bool forMobile = false;
  bool is2D = false;
  bool usingAccelerometer = false;

  // Input flags (also written by the level's on-screen buttons).
  bool accelerate = false;
  bool brake = false;
  bool left = false;
  bool right = false;
  bool leftORright = false;
  // How much of each the rider asks for, 0..1: a pad's stick and triggers give part of it; keys,
  // buttons and the d-pad always all of it.
  float gasAmount = 1, brakeAmount = 1, leanAmount = 1;

  // Settings the bike reads as it is made (they change the ride, so replays keep them).
  static inline const char* kPadDeadZoneKey = "padDeadZone";  // percent of the stick's travel
  static constexpr int kPadDeadZoneDefault = 15;
  static inline const char* kGasToggleKey = "gasToggle";  // 1: a press latches gas, the next lets go

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onPhysicsStep() override;

  // Reloads the scene being played (where no level manager restarts it in place).
  void restart();

  // A brake zone puts the brake on as the bike enters it; it lets go when the rider gives gas
  // (a press after the zone's entry), or when the bike has left the zone. A brake the rider
  // holds himself stays.
  void enterBrakeZone();
  void leaveBrakeZone();
  bool zoneBraking() const { return zoneBraking_; }

  // Puts every riding static (this class's, the checkpoints', the rider triggers') back to its
  // value at program start, for tests and benchmarks that ride several times in one process.
  static void resetForNewProcess();

  bool onGround() const { return onGround_; }
  bool inAir() const { return inAir_; }
  bool flipArmed() const { return flips_.flip; }
  float pitch() const { return pitch_; }

 private:
  // atStep: a physics step's read, the only one that may flip a latched gas.
  void readInput(bool atStep = false);
  void detectFlips();
  void lean(float stepTime);
  void crashResponse();
  // Reads C, a tap and R once a step. C returns to the last checkpoint at any moment of the
  // ride; after a crash a tap does too, and R restarts. True if the bike is going.
  bool respawnKeys();
  void setRearLocked(bool locked);
  void stopSpin(float share);
  // The bike's own collision rules, the wheels' top spin and a first look at the ground.
  void setUpBodies();
  // Ground probe under the rear wheel: on the ground, in the air, the ground's normal.
  void probeGround();
  // The body's pitch (degrees, front up) from the ground under the rear wheel.
  float pitchAboveGround() const;
  void setCameraTarget(Object* target);
  RideFlags flags() const;
  void setFlags(const RideFlags& f);

  bool onGround_ = false;
  bool inAir_ = false;
  Vec3 groundNormal_{0, 1, 0};  // under the rear wheel at the last probe; up in the air
  FlipDetector flips_;
  float pitch_ = 0;
  float scorePulseAge_ = kScorePulseSeconds;  // since the score last changed
  Ref<AudioSource> audioSource_;
  HeldFlags keyboardHeld_, tiltHeld_;
  StepKeyEdge respawnKey_, restartKey_;  // C and R, acted on in the physics step
  bool tapLatched_ = false;              // a tap since the last step (respawns after a crash)
  bool zoneBraking_ = false;             // the brake is a brake zone's
  float padDeadZone_ = kPadDeadZoneDefault / 100.0f;
  bool gasToggle_ = false;
  bool gasLatched_ = false, gasWasHeld_ = false;  // hold-to-toggle: the latch and the last step's press
  bool gasSinceZone_ = false;                     // gas was held as the zone braked, not yet let go
  struct Axes {
    bool x = false, y = false, z = false;
  } rearFree_;  // the rear wheel's own rotation constraints, restored when it is unlocked
};

}  // namespace sl::game
