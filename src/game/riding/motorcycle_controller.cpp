#include "game/riding/motorcycle_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/smooth_follow.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/riding/body_trigger.h"
#include "game/riding/callouts.h"
#include "game/riding/camera_follow_2d.h"
#include "game/riding/camera_look_ahead.h"
#include "game/riding/checkpoint.h"
#include "game/riding/ride_presentation.h"

namespace sl::game {

using MC = Motorcycle_Controller;

SL_REGISTER_COMPONENT(Motorcycle_Controller) {
  reg.field("body", &MC::body)
      .field("frontFork", &MC::frontFork)
      .field("rearFork", &MC::rearFork)
      .field("frontWheel", &MC::frontWheel)
      .field("rearWheel", &MC::rearWheel)
      .field("leftHand", &MC::leftHand)
      .field("rightHand", &MC::rightHand)
      .field("leftFoot", &MC::leftFoot)
      .field("rightFoot", &MC::rightFoot)
      .field("hips", &MC::hips)
      .field("dirt", &MC::dirt)
      .field("backflipParticle", &MC::backflipParticle)
      .field("frontflipParticle", &MC::frontflipParticle)
      .field("scoreText", &MC::scoreText)
      .field("transformcamera", &MC::transformcamera)
      .field("mobileButtons", &MC::mobileButtons)
      .field("speed", &MC::speed)
      .field("groundedWeightFactor", &MC::groundedWeightFactor)
      .field("inAirRotationSpeed", &MC::inAirRotationSpeed)
      .field("wheelieStrength", &MC::wheelieStrength)
      .field("leanSpeed", &MC::leanSpeed)
      .field("leanBackwardTargetPosition", &MC::leanBackwardTargetPosition)
      .field("leanForwardTargetPosition", &MC::leanForwardTargetPosition)
      .field("wheelSpinLimit", &MC::wheelSpinLimit)
      .field("wheelieHoldAngle", &MC::wheelieHoldAngle)
      .field("airSpinStop", &MC::airSpinStop)
      .field("forMobile", &MC::forMobile)
      .field("is2D", &MC::is2D)
      .field("usingAccelerometer", &MC::usingAccelerometer)
      .field("accelerate", &MC::accelerate)
      .field("brake", &MC::brake)
      .field("left", &MC::left)
      .field("right", &MC::right)
      .field("leftORright", &MC::leftORright);
  reg.op("restart", &MC::restart);
}

namespace {

// Leaning forward on the ground pushes the front down with all its torque from this pitch
// above the ground, less below it and none with both wheels down.
constexpr float kFrontDownDegrees = 4.0f;
constexpr float kDegrees = 57.2957795f;  // per radian

Collider* colliderOf(RigidBody* b) {
  if (!b) return nullptr;
  for (Collider* c : b->object().getComponentsInChildren<Collider>(true))
    if (c->attachedRigidbody() == b && !c->isTrigger) return c;
  return nullptr;
}

// How fast a part-pulled brake trigger slows the rear wheel at full pull (1/s).
constexpr float kPartialBrakeRate = 12.0f;

}  // namespace

void MC::onCreate() {
  inst = refAs<MC>();
  // A bike made by a respawn comes while C may still be held: that press was the old bike's.
  const Input& in = engine().input();
  respawnKey_.prevHeld = in.key(Key::C);
  restartKey_.prevHeld = in.key(Key::R);
  const Settings& settings = engine().settings();
  padDeadZone_ = std::clamp(settings.getInt(kPadDeadZoneKey, kPadDeadZoneDefault), 0, 90) / 100.0f;
  gasToggle_ = settings.getInt(kGasToggleKey, 0) != 0;
  // The bodies are set up at once: at a low frame rate the bike's first physics step can come
  // before its first frame, and a ride must start the same at any rate.
  setUpBodies();
}

void MC::resetForNewProcess() {
  crash = false;
  crashed = false;
  isControllable = true;
  score = 0;
  inst.reset();
  respawnAsked = false;
  levelTakesRestart = false;
  Checkpoint::lastPoint.reset();
  Checkpoint::moto = {};
  Checkpoint::scoreAtLastPoint = 0;
  BodyTrigger::finish = false;
  Callouts::inst.reset();
}

void MC::onFirstFrame() {
  // Every finger is read from the input as it comes: multi-touch needs no switch here.
  crash = false;
  crashed = false;
  isControllable = true;
  setText(scoreText.get(), scoreLabel(score));

  setCameraTarget(is2D ? (body ? &body->object() : nullptr) : transformcamera.get());

  if (body) audioSource_ = engineSoundOf(body->object());
  // Where the bike stands now (a respawn places it after it is made).
  if (body && rearWheel) probeGround();
}

void MC::setUpBodies() {
  auto& physics = engine().system<PhysicsWorld>();
  if (Collider* bodyCol = colliderOf(body.get()))
    for (RigidBody* wheel : {frontWheel.get(), rearWheel.get()})
      if (Collider* wheelCol = colliderOf(wheel)) physics.ignoreCollision(wheelCol, bodyCol);
  const int moto = engine().layerNumber("Motorcycle"), ragdoll = engine().layerNumber("Ragdoll");
  if (moto >= 0 && ragdoll >= 0) {
    physics.ignoreLayerCollision(moto, ragdoll, true);
    physics.ignoreLayerCollision(moto, moto, true);
  }
  const float topSpin = wheelSpinLimit > 0 ? wheelSpinLimit : speed;
  if (rearWheel) {
    rearWheel->maxAngularVelocity = topSpin;
    rearFree_ = {rearWheel->freezeRotationX, rearWheel->freezeRotationY, rearWheel->freezeRotationZ};
  }
  if (frontWheel) frontWheel->maxAngularVelocity = topSpin;
  if (body && rearWheel) probeGround();
}

void MC::setCameraTarget(Object* target) {
  Camera* main = Camera::mainCamera(engine());
  if (is2D) {
    CameraFollow2D* follow = main ? main->object().getComponent<CameraFollow2D>() : nullptr;
    if (!follow) follow = engine().findComponent<CameraFollow2D>();
    if (!follow) return;
    // While riding, a look-ahead point beside the camera leads the bike; after the crash the
    // camera follows the rider directly.
    if (auto* look = follow->object().getComponent<CameraLookAhead>()) {
      const bool riding = body && target == &body->object();
      if (riding) {
        target = look->lead(target);
      } else {
        look->release();
        if (!BodyTrigger::finish) look->addShake(1.0f);
      }
    }
    follow->target = target ? target->ref() : Ref<Object>();
  } else {
    SmoothFollow* follow = main ? main->object().getComponent<SmoothFollow>() : nullptr;
    if (!follow) follow = engine().findComponent<SmoothFollow>();
    if (follow) follow->setTarget(target);
  }
}

RideFlags MC::flags() const { return {accelerate, brake, left, right, leftORright}; }

void MC::setFlags(const RideFlags& f) {
  accelerate = f.accelerate;
  brake = f.brake;
  left = f.left;
  right = f.right;
  leftORright = f.leftORright;
}

void MC::readInput(bool atStep) {
  const Input& in = engine().input();
  RideFlags f = flags();
  gasAmount = brakeAmount = leanAmount = 1;
  if (forMobile) {
    if (usingAccelerometer) {
      const auto o = in.orientation();
      const bool landscape = o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
      readTilt(in.acceleration().x, landscape, f, tiltHeld_);
    }
  } else {
    KeyboardSample k{in.axisRaw("Horizontal", false), in.axisRaw("Vertical"), in.gamepadButton(1), in.gamepadButton(2)};
    // The stick leans in proportion past its dead zone; a key or the d-pad leans all the way.
    const float stick = deadZoned(in.stickX(), padDeadZone_);
    if (k.h == 0 && stick != 0) {
      k.h = stick > 0 ? 1.0f : -1.0f;
      leanAmount = std::abs(stick);
    }
    // The right trigger is gas, the left the brake, in proportion; a key or button is all of it.
    const float gas = deadZoned(in.triggerRight(), kTriggerRest), brake = deadZoned(in.triggerLeft(), kTriggerRest);
    const bool gasPressed = k.v > 0 || k.pad2, brakePressed = k.v < 0 || k.pad1;
    if (!gasPressed && gas > 0) {
      k.pad2 = true;
      gasAmount = gas;
    }
    if (!brakePressed && brake > 0) {
      k.pad1 = true;
      brakeAmount = brake;
    }
    if (gasToggle_) {
      // A press latches the gas and the next lets it go; the brake lets it go too. Only a step
      // flips it, so a replay, which holds what each step read, latches at the same step.
      const bool wantGas = k.v > 0 || k.pad2, wantBrake = k.v < 0 || k.pad1;
      if (atStep) {
        if (wantGas && !gasWasHeld_) gasLatched_ = !gasLatched_;
        if (wantBrake && !wantGas) gasLatched_ = false;
        gasWasHeld_ = wantGas;
      }
      if (k.v > 0) k.v = 0;
      k.pad2 = gasLatched_;
      if (!gasLatched_) gasAmount = 1;
    }
    readKeyboard(k, f, keyboardHeld_);
  }
  setFlags(f);
}

void MC::detectFlips() {
  if (!body) return;
  const FlipResult r = flips_.update(body->eulerAngles().z);
  if (r == FlipResult::None) return;
  ParticleSystem* burst = (r == FlipResult::BackFlip ? backflipParticle : frontflipParticle).get();
  if (burst) burst->emit(1);
  score += flipPoints(r);
  recordStuntTotal(engine().settings(), score);
  setText(scoreText.get(), scoreLabel(score));
  scorePulseAge_ = 0;
  const CalloutKind kind = r == FlipResult::BackFlip ? CalloutKind::BackFlip : CalloutKind::FrontFlip;
  Callouts::announce(kind, calloutWords(kind, false, forMobile));
}

// Runs in the physics step, so the hips' target is where the same game time puts it whatever
// the frame rate; the blend keeps the curve that a per-frame blend gave at 60 frames a second.
void MC::lean(float stepTime) {
  if (!leftORright || !hips) return;
  const float t = leanBlend(leanSpeed, stepTime);
  if (left) hips->setTargetPosition(lerp(hips->targetPosition, leanBackwardTargetPosition, t));
  if (right) hips->setTargetPosition(lerp(hips->targetPosition, leanForwardTargetPosition, t));
}

void MC::onFrame() {
  const float dt = engine().time().deltaTime;
  if (isControllable) {
    readInput();
    detectFlips();
    pitch_ = accelerate
                 ? acceleratingPitch(
                       dt, rearWheel ? dot(rearWheel->angularVelocity(), rearWheel->angularVelocity()) : 0, speed)
                 : fallingPitch(pitch_, dt);
  }
  if (crash && !crashed) crashResponse();
  if (scorePulseAge_ < kScorePulseSeconds && scoreText) {
    scorePulseAge_ += dt;
    const float s = scorePulseScale(scorePulseAge_);
    scoreText->object().transform().setLocalScale({s, s, 1});
  }
  pitch_ = fallingPitch(pitch_, dt);
  setPitch(audioSource_.get(), pitch_);

  // C, R and a tap act in the physics step; the frame only latches presses a step would miss.
  const Input& in = engine().input();
  const bool tap = in.touchCount() > 0 && in.touches()[0].phase == TouchPhase::Began;
  if (in.keyDown(Key::C)) respawnKey_.framePress();
  if (tap) tapLatched_ = true;
  if (in.keyDown(Key::R)) restartKey_.framePress();
}

bool MC::respawnKeys() {
  const Input& in = engine().input();
  const bool asked = std::exchange(respawnAsked, false);
  const bool cPressed = respawnKey_.step(in.key(Key::C)) || asked;
  const bool tapped = std::exchange(tapLatched_, false);
  const bool restartPressed = restartKey_.step(in.key(Key::R)) && !levelTakesRestart;
  if (!crashed) {
    // A rider who botched a jump goes back without waiting to crash. Only the key: a tap
    // while riding is a finger on the riding buttons.
    if (!cPressed || !isControllable || BodyTrigger::finish || !Checkpoint::lastPoint) return false;
    Checkpoint::Reset();
    object().destroy();
    return true;
  }
  const bool respawn = cPressed || tapped;
  // R starts the level again; the crash callout offers it.
  if (!forMobile && !BodyTrigger::finish && restartPressed) {
    restart();
    return true;
  }
  if (!Checkpoint::lastPoint || !respawn) return false;
  Checkpoint::Reset();
  object().destroy();
  return true;
}

void MC::crashResponse() {
  setCameraTarget(leftHand ? &leftHand->object() : nullptr);
  for (Joint* j :
       {static_cast<Joint*>(leftHand.get()), static_cast<Joint*>(rightHand.get()), static_cast<Joint*>(leftFoot.get()),
        static_cast<Joint*>(rightFoot.get()), static_cast<Joint*>(hips.get())}) {
    if (!j) continue;
    j->setEnabled(false);  // lets go at once; the component itself goes at the end of the frame
    j->destroy();
  }
  const int moto = engine().layerNumber("Motorcycle"), ragdoll = engine().layerNumber("Ragdoll");
  if (moto >= 0 && ragdoll >= 0) engine().system<PhysicsWorld>().ignoreLayerCollision(moto, ragdoll, false);
  if (!is2D)
    for (RigidBody* b : {body.get(), frontFork.get(), frontWheel.get(), rearFork.get(), rearWheel.get()})
      if (b) b->clearConstraints();
  isControllable = false;
  crashed = true;
  // The finish contact counts as a crash too; the finish has its own words.
  if (!BodyTrigger::finish)
    Callouts::announce(CalloutKind::Crash, calloutWords(CalloutKind::Crash, Checkpoint::lastPoint.get(), forMobile));
  BodyTrigger::crashResponded(*this);
}

void MC::setRearLocked(bool locked) {
  if (!rearWheel) return;
  if (locked)
    rearWheel->setFreezeRotation(true);
  else
    rearWheel->setFreezeRotation(rearFree_.x, rearFree_.y, rearFree_.z);
}

void MC::onPhysicsStep() {
  // A crash reported by the previous step lets the rider go before this one, not at the end of
  // the frame: at a low frame rate the bike would otherwise drive on for a few more steps.
  if (crash && !crashed) crashResponse();
  if (respawnKeys()) return;
  ParticleSystem* dust = dirt.get();
  if (!isControllable) {
    if (dust) dust->stop();
    return;
  }
  if (!body || !rearWheel || !frontWheel) return;
  const float dt = engine().time().fixedDeltaTime;
  // Input sampled this frame acts from this frame's first step, as it does at any frame rate.
  readInput(true);
  lean(dt);

  // Drive: a steady torque about -z on the rear wheel.
  if (accelerate) {
    setRearLocked(false);
    rearWheel->addTorque({0, 0, -speed * dt * gasAmount}, ForceMode::Impulse);
    if (dust) {
      if (onGround_) {
        if (!dust->isPlaying()) dust->play();
        dust->object().transform().setPosition(rearWheel->position());
      } else {
        dust->stop();
      }
    }
  } else if (dust) {
    dust->stop();
  }

  // A zone's brake lets go once the rider asks for gas anew.
  if (zoneBraking_) {
    if (!accelerate)
      gasSinceZone_ = false;
    else if (!gasSinceZone_)
      leaveBrakeZone();
  }

  // The brake is a locked rear wheel; part of a trigger slows the wheel's spin instead, harder
  // the further it is pulled. A brake zone brakes fully.
  const float brakeShare = zoneBraking_ ? 1.0f : brakeAmount;
  setRearLocked(brake && brakeShare >= 1.0f);
  if (brake && brakeShare < 1.0f)
    rearWheel->setAngularVelocity(rearWheel->angularVelocity() * std::exp(-kPartialBrakeRate * brakeShare * dt));

  const Input& in = engine().input();
  const float ax = in.acceleration().x;
  const float k = leanInputScale(forMobile, ax) * leanAmount;
  if (left) {
    if (inAir_) {
      body->addTorque({0, 0, leanTorque(dt, k, inAirRotationSpeed)});
    } else {
      // The rider balances the wheelie at the hold angle, measured from the ground under the
      // rear wheel so that it holds on a slope as on the flat, instead of looping or bobbing.
      const float hold = wheelieHoldScale(wheelieHoldAngle, pitchAboveGround(), body->angularVelocity().z * kDegrees);
      body->addTorque({0, 0, hold * leanTorque(dt, k, groundedWeightFactor)});
      const Vec3 v = body->velocity();
      const float lift =
          std::max(hold, 0.0f) *
          wheelieForce(wheelieInputScale(forMobile, in.hasAccelerometer(), ax), wheelieStrength, dot(v, v)) *
          leanAmount;
      const Vec3 fw = frontWheel->position();
      body->addForceAtPosition(body->object().transform().up() * lift, {fw.x, fw.y - 0.5f, body->position().z});
    }
  } else if (right) {
    // On the ground leaning forward only brings a raised front down: with both wheels down,
    // pressing the nose into the ground would only lift weight off the driven rear wheel.
    const float share = inAir_ ? 1.0f : std::clamp(pitchAboveGround() / kFrontDownDegrees, 0.0f, 1.0f);
    body->addTorque({0, 0, -share * leanTorque(dt, k, inAir_ ? inAirRotationSpeed : groundedWeightFactor)});
  } else if (inAir_ && airSpinStop > 0) {
    // Letting go of the lean in the air stops the spin, so a landing can be aimed: the whole
    // assembly, rider included, loses part of its turn about its centre of mass each step.
    stopSpin(1.0f - std::exp(-airSpinStop * dt));
  }
  probeGround();
}

void MC::probeGround() {
  const Vec3 down = -body->object().transform().up();
  const RaycastHit hit = engine().system<PhysicsWorld>().raycast(rearWheel->position(), down, 0.4f);
  onGround_ = hit && hit.tag == "Ground";
  inAir_ = !hit;
  groundNormal_ = hit ? hit.normal : Vec3{0, 1, 0};
}

float MC::pitchAboveGround() const {
  const float ground = std::atan2(-groundNormal_.x, groundNormal_.y) * kDegrees;
  return signedPitchDegrees(body->eulerAngles().z) - ground;
}

void MC::stopSpin(float share) {
  const auto parts = object().getComponentsInChildren<RigidBody>();
  float mass = 0;
  Vec3 centre{0, 0, 0};
  for (RigidBody* b : parts) {
    centre = centre + b->worldCenterOfMass() * b->mass;
    mass += b->mass;
  }
  if (mass <= 0) return;
  centre = centre * (1.0f / mass);
  const float dw = -body->angularVelocity().z * share;
  for (RigidBody* b : parts) {
    const Vec3 r = b->worldCenterOfMass() - centre;
    b->addTorque({0, 0, dw}, ForceMode::VelocityChange);
    b->addForce({-dw * r.y, dw * r.x, 0}, ForceMode::VelocityChange);
  }
}

void MC::restart() { engine().loadScene(engine().activeSceneIndex()); }

void MC::enterBrakeZone() {
  brake = true;
  zoneBraking_ = true;
  gasSinceZone_ = accelerate;
}

void MC::leaveBrakeZone() {
  if (!zoneBraking_) return;
  zoneBraking_ = false;
  if (!keyboardHeld_.brake) brake = false;
}

}  // namespace sl::game
