/*
 * Computes the bike's riding rules from plain values, without touching any body. What must last
 * between calls, the armed flip and the held flags, lives in structs the caller keeps. Both input
 * readers first lower flags they raised earlier and then raise what is asked now, which lets
 * several input sources share one RideFlags.
 */
#include "game/riding/ride_logic.h"

#include <algorithm>
#include <cmath>

#include "engine/settings/settings.h"
#include "game/state/progress.h"

namespace sl::game {

FlipResult FlipDetector::update(float z) {
  // Arming lasts across calls: 215 and later 325 give one BackFlip, and a following 330 gives None
  // because the flip was disarmed.
  if (z > 210.0f && z < 220.0f) flip = true;
  if (z > 320.0f && flip) {
    flip = false;
    return FlipResult::BackFlip;
  }
  if (z < 30.0f && flip) {
    flip = false;
    return FlipResult::FrontFlip;
  }
  return FlipResult::None;
}

int flipPoints(FlipResult r) {
  switch (r) {
    case FlipResult::BackFlip: return 100;
    case FlipResult::FrontFlip: return 150;
    case FlipResult::None: break;
  }
  return 0;
}

std::string scoreLabel(int score) { return "SCORE : " + std::to_string(score); }

float scorePulseScale(float t) {
  if (t <= 0 || t >= kScorePulseSeconds) return 1.0f;
  return 1.0f + 0.3f * std::sin(3.14159265f * t / kScorePulseSeconds);
}

void recordStuntTotal(Settings& settings, int runningScore) { addToCounter(settings, "sc", runningScore); }

float clampPitch(float p) { return std::clamp(p, kMinPitch, kMaxPitch); }

float acceleratingPitch(float frameTime, float rearSpinSquared, float speed) {
  // With frameTime 0.02, squared spin 900 and speed 60 this is 1.6; squared spin 1600 would give
  // about 2.07 and is held at 1.8. The speed divides, so it must not be zero.
  return clampPitch(1.0f + 2.0f * frameTime * rearSpinSquared / speed);
}

float fallingPitch(float pitch, float frameTime) { return clampPitch(pitch - 2.0f * frameTime); }

namespace {
// Raises a flag for a reader and remembers that the reader owns it.
void raise(bool& flag, bool& owned) {
  flag = true;
  owned = true;
}
// Lowers a flag the reader raised once its input no longer asks for it.
void release(bool& flag, bool& owned, bool stillAsked) {
  if (owned && !stillAsked) {
    flag = false;
    owned = false;
  }
}
}  // namespace

void readKeyboard(const KeyboardSample& in, RideFlags& f, HeldFlags& held) {
  const bool wantRight = in.h > 0, wantLeft = in.h < 0;
  const bool wantAccel = in.v > 0 || in.pad2, wantBrake = in.v < 0 || in.pad1;
  const bool leaned = held.left || held.right;
  release(f.right, held.right, wantRight);
  release(f.left, held.left, wantLeft);
  // Recomputed only when this reader has just let go of its last lean, so a lean button still held
  // keeps leftORright set.
  if (leaned && !held.left && !held.right) f.leftORright = f.left || f.right;
  release(f.accelerate, held.accelerate, wantAccel);
  release(f.brake, held.brake, wantBrake);

  if (wantRight) {
    raise(f.right, held.right);
    f.leftORright = true;
  }
  if (wantLeft) {
    raise(f.left, held.left);
    f.leftORright = true;
  }
  // Gas wins when both are asked, but a brake raised earlier stays until its own input ends.
  if (wantAccel)
    raise(f.accelerate, held.accelerate);
  else if (wantBrake)
    raise(f.brake, held.brake);
}

void readTilt(float a, bool landscape, RideFlags& f, HeldFlags& held) {
  const bool wantLeft = landscape && a > kTiltThreshold;
  const bool wantRight = landscape && !wantLeft && a < -kTiltThreshold;
  const bool leaned = held.left || held.right;
  release(f.left, held.left, wantLeft);
  release(f.right, held.right, wantRight);
  if (leaned && !held.left && !held.right) f.leftORright = f.left || f.right;
  // The releases above must come before this return, so that leaving landscape lowers the flags
  // tilt had raised.
  if (!landscape) return;
  if (wantLeft)
    raise(f.left, held.left);
  else if (wantRight)
    raise(f.right, held.right);
  if (f.left || f.right) f.leftORright = true;
}

float leanBlend(float leanSpeed, float seconds) {
  const float perSixtieth = std::clamp(leanSpeed / 60.0f, 0.0f, 1.0f);
  if (perSixtieth >= 1.0f) return seconds > 0.0f ? 1.0f : 0.0f;
  // The power makes steps compound: at leanSpeed 2, one sixtieth moves 0.033 of the way, and two
  // of them match a single thirtieth, about 0.066.
  return 1.0f - std::pow(1.0f - perSixtieth, 60.0f * std::max(0.0f, seconds));
}

float leanTorque(float stepTime, float inputScale, float factor) { return 100.0f * stepTime * inputScale * factor; }

float leanInputScale(bool forMobile, float accelX) { return forMobile ? std::fabs(accelX) : 1.0f; }

float wheelieInputScale(bool forMobile, bool hasAccelerometer, float accelX) {
  if (!forMobile && !hasAccelerometer) return 1.0f;
  return std::fabs(accelX);
}

float signedPitchDegrees(float z) {
  z = std::fmod(z, 360.0f);
  // fmod keeps the sign, so -30 becomes 330 here and returns as -30.
  if (z < 0) z += 360.0f;
  return z > 180.0f ? z - 360.0f : z;
}

float wheelieHoldScale(float holdAngle, float pitch, float pitchRate) {
  if (holdAngle <= 0) return 1.0f;
  // Holding 40 at pitch 38 while rising 10 degrees a second gives 0.4 - 0.2 = 0.2; at a steady 45
  // it gives -1, clamped to -0.5.
  const float u = (holdAngle - pitch) / kWheelieEaseDegrees - pitchRate * kWheelieDampingSeconds;
  return std::clamp(u, -kWheelieMostBack, 1.0f);
}

float wheelieForce(float inputScale, float wheelieStrength, float bodySpeedSquared) {
  // At full input, strength 15 and 20 m/s, this is 15 * 400 / 100 = 60.
  return inputScale * wheelieStrength * bodySpeedSquared / 100.0f;
}

}  // namespace sl::game
