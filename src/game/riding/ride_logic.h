#pragma once
// The bike's rules that need no physics: flip counting, engine pitch, the input readers and
// the lean and wheelie magnitudes. The controller component applies them to the bodies.
#include <string>

namespace sl {
class Settings;
}

namespace sl::game {

// Flip detection on the body's z angle (degrees in [0, 360), 0 upright, growing as the front
// rises). A flip is armed strictly between 210 and 220 and counted strictly beyond 320 (back
// flip) or strictly below 30 (front flip), whichever the armed bike reaches first.
enum class FlipResult { None, BackFlip, FrontFlip };

struct FlipDetector {
  bool flip = false;  // armed
  FlipResult update(float zDegrees);
};

// 100 for a back flip, 150 for a front flip, 0 otherwise.
int flipPoints(FlipResult r);

// "SCORE : " followed by the running score.
std::string scoreLabel(int score);

// The score counter's pulse when the score changes: its scale t seconds after the change,
// swelling to 1.3 and back to 1 over kScorePulseSeconds.
constexpr float kScorePulseSeconds = 0.3f;
float scorePulseScale(float t);

// Adds the whole running score (not the increment) to the stored stunt total "sc".
void recordStuntTotal(Settings& settings, int runningScore);

// Engine sound pitch, always within [0.5, 1.8].
constexpr float kMinPitch = 0.5f;
constexpr float kMaxPitch = 1.8f;
float clampPitch(float p);
// While accelerating: rises with the squared spin of the rear wheel (rad²/s²).
float acceleratingPitch(float frameTime, float rearSpinSquared, float speed);
// Falls by 2 per second of frame time.
float fallingPitch(float pitch, float frameTime);

// The rider's input flags, as the controller holds them.
struct RideFlags {
  bool accelerate = false;
  bool brake = false;
  bool left = false;   // lean back; a wheelie on the ground
  bool right = false;  // lean forward
  bool leftORright = false;
};

// Which flags a reader raised itself, so that it can lower them again once its input lets go
// (flags raised by on-screen buttons are left to the buttons).
struct HeldFlags {
  bool accelerate = false, brake = false, left = false, right = false;
};

// A key's press as the physics steps see it, so that it acts at the same step at any frame
// rate: held at this step and not at the last one. A press the frame saw that was let go again
// before the next step is latched and counts at that step.
struct StepKeyEdge {
  bool prevHeld = false, latched = false;
  void framePress() { latched = true; }
  // Once a step: whether the key was pressed since the last step.
  bool step(bool held) {
    const bool edge = !prevHeld && (held || latched);
    prevHeld = held;
    latched = false;
    return edge;
  }
};

// Keyboard and gamepad: h and v are the raw axes (-1, 0, +1); pad1/pad2 are buttons 1 and 2 of
// the first gamepad. Leaning and throttle (or brake) are read together, as the on-screen
// buttons allow, so the rider can pull a wheelie or power out of a landing.
struct KeyboardSample {
  float h = 0, v = 0;
  bool pad1 = false, pad2 = false;
};
void readKeyboard(const KeyboardSample& in, RideFlags& flags, HeldFlags& held);

// Tilt: accelX is the device's sideways acceleration in g; read only in landscape.
constexpr float kTiltThreshold = 0.07f;
void readTilt(float accelX, bool landscape, RideFlags& flags, HeldFlags& held);

// How far the hips' target moves toward a lean target in `seconds` (0..1). It is the same
// curve for any step: min(1, leanSpeed / 60) per sixtieth of a second, compounded.
float leanBlend(float leanSpeed, float seconds);

// Size of the z torque for a lean (N·m as a continuous torque over one step).
float leanTorque(float stepTime, float inputScale, float factor);
// The lean input scale: the device's sideways tilt on a phone, 1 on a keyboard.
float leanInputScale(bool forMobile, float accelX);
// The wheelie's tilt scale: the sideways tilt where a tilt sensor exists; 1 in keyboard play
// on a machine without one, where the tilt would always read zero.
float wheelieInputScale(bool forMobile, bool hasAccelerometer, float accelX);
// Body pitch in degrees within (-180, 180], positive with the front up, from the z angle.
float signedPitchDegrees(float zDegrees);
// Share of the grounded lean-back torque while a wheelie is held, at a pitch (degrees, from the
// ground under the rear wheel) turning at pitchRate (degrees a second, front rising): the rider
// balances at the hold angle, leaning back fully below it and shifting weight forward (down to
// -kWheelieMostBack) past it, and eases off early while the front is still rising fast, so the
// wheelie settles instead of bobbing. Always all of it when holdAngle is 0 (no hold).
constexpr float kWheelieEaseDegrees = 5.0f;
constexpr float kWheelieDampingSeconds = 0.02f;
constexpr float kWheelieMostBack = 0.5f;
float wheelieHoldScale(float holdAngle, float pitchDegrees, float pitchRate);
// Size of the wheelie lift: grows with the squared speed of the bike body (m²/s²).
float wheelieForce(float inputScale, float wheelieStrength, float bodySpeedSquared);

}  // namespace sl::game
