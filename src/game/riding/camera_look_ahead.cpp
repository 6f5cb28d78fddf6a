#include "game/riding/camera_look_ahead.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/riding/camera_follow_2d.h"

namespace sl::game {

using CLA = CameraLookAhead;

SL_REGISTER_COMPONENT(CameraLookAhead) {
  reg.field("lookAhead", &CLA::lookAhead)
      .field("shake", &CLA::shake)
      .field("aheadTime", &CLA::aheadTime)
      .field("maxAhead", &CLA::maxAhead)
      .field("maxRise", &CLA::maxRise)
      .field("height", &CLA::height)
      .field("stiffness", &CLA::stiffness)
      .field("verticalStiffness", &CLA::verticalStiffness)
      .field("maxVerticalLag", &CLA::maxVerticalLag)
      .field("restDistance", &CLA::restDistance)
      .field("fastDistance", &CLA::fastDistance)
      .field("fastSpeed", &CLA::fastSpeed)
      .field("distanceRate", &CLA::distanceRate);
}

float springStep(float x, float& v, float target, float targetVel, float w, float dt) {
  if (dt <= 0) return x;
  // Error e = x - goal obeys e'' = -2w e' - w^2 e; its exact solution over dt. The goal was
  // targetVel * dt short of `target` when the frame began.
  const float e0 = x - (target - targetVel * dt), de0 = v - targetVel;
  // The error follows e(t) = (e0 + c t) exp(-w t), with c chosen to match the starting velocity.
  // From x = 0 at rest toward a still target of 1, with w = 4 and dt = 0.25, e0 is -1 and c is -4,
  // so x becomes about 0.26 and v about 1.47.
  const float decay = std::exp(-w * dt);
  const float c = de0 + w * e0;
  const float e = (e0 + c * dt) * decay;
  const float de = (de0 - w * c * dt) * decay;
  v = targetVel + de;
  return target + e;
}

void CLA::readSettings() {
  const Settings& s = engine().settings();
  lookAhead = s.getInt(kLookAheadKey, lookAhead ? 1 : 0) != 0;
  shake = std::clamp(s.getFloat(kShakeKey, shake), 0.0f, 1.0f);
  reduced_ = s.getInt(kReducedMotionKey, 0) != 0;
}

Object* CLA::ensurePoint() {
  if (!point_) point_ = engine().createObject("CameraLookPoint")->ref();
  return point_.get();
}

void CLA::onFirstFrame() {
  readSettings();
  // Starts at its rest distance whatever depth the scene placed the camera at, so the first
  // picture of a level is already the one the ride keeps.
  distance_ = restDistance;
}

Object* CLA::lead(Object* bike) {
  readSettings();
  subject_ = bike ? bike->ref() : Ref<Object>();
  // Makes the next late frame put the point straight on its goal, where the spring would otherwise
  // sweep over from the last bike's position.
  snapped_ = false;
  if (!bike || !lookAhead) return bike;
  Object* p = ensurePoint();
  const Vec3 pos = bike->transform().position();
  p->transform().setPosition(aim(pos, {0, 0, 0}));
  return p;
}

void CLA::release() { subject_.reset(); }

// Negative amounts are ignored and the sum stops at 1, so repeated hits cannot shake harder than
// one full crash.
void CLA::addShake(float amount) { trauma_ = std::min(1.0f, trauma_ + std::max(0.0f, amount)); }

// With the default fields, 20 m/s along x looks 10 m ahead, while 40 m/s would give 20 and is held
// to 14.
Vec3 CLA::aim(const Vec3& pos, const Vec3& vel) const {
  return {pos.x + std::clamp(vel.x * aheadTime, -maxAhead, maxAhead),
          pos.y + height + std::clamp(vel.y * aheadTime, -maxRise, maxRise), pos.z};
}

float CLA::distanceFor(float speed) const {
  const float k = fastSpeed > 0 ? std::clamp(speed / fastSpeed, 0.0f, 1.0f) : 1.0f;
  return restDistance + (fastDistance - restDistance) * k * std::sqrt(k);
}

void CLA::onLateFrame() {
  const float dt = engine().time().deltaTime;
  readSettings();
  Transform& cam = object().transform();
  CameraFollow2D* follow = object().getComponent<CameraFollow2D>();
  Object* bike = subject_.get();
  const float gentle = reduced_ ? 0.5f : 1.0f;

  float speed = 0;
  if (bike) {
    const Vec3 pos = bike->transform().position();
    Vec3 vel{0, 0, 0};
    if (auto* rb = bike->getComponent<RigidBody>())
      vel = rb->velocity();
    else if (snapped_ && dt > 0)
      vel = (pos - lastSubjectPos_) * (1.0f / dt);
    lastSubjectPos_ = pos;
    speed = vel.length();

    Object* p = point_.get();
    if (lookAhead && p) {
      const Vec3 goal = aim(pos, vel);
      Vec3 at = p->transform().position();
      if (!snapped_) {
        at = goal;
        pointVel_ = {vel.x, 0, 0};
      } else {
        // Horizontal: tracks the moving goal without lagging behind it at a steady speed.
        at.x = springStep(at.x, pointVel_.x, goal.x, vel.x, stiffness * gentle, dt);
        // Vertical: softer, and the goal is taken as standing still each frame, so bumps and
        // landings are smoothed away; a limit keeps the bike in the picture.
        at.y = springStep(at.y, pointVel_.y, goal.y, 0.0f, verticalStiffness * gentle, dt);
        const float base = pos.y + height;
        at.y = std::clamp(at.y, base - maxRise - maxVerticalLag, base + maxRise + maxVerticalLag);
      }
      at.z = pos.z;
      p->transform().setPosition(at);
      if (follow && follow->target.get() != p) follow->target = p->ref();
    } else if (follow && follow->target.get() == p && p) {
      follow->target = bike->ref();  // switched off while riding
    }
    snapped_ = true;
  }

  // Further back at speed, so more of the track ahead is in the picture. Off, the camera keeps
  // its distance: a player who turned look-ahead off wants a picture that does not move.
  const float want = lookAhead ? distanceFor(speed) : restDistance;
  distance_ += (want - distance_) * (1.0f - std::exp(-distanceRate * gentle * dt));
  const float planeZ = bike ? bike->transform().position().z : 0.0f;
  const Vec3 c = cam.position();
  cam.setPosition({c.x, c.y, planeZ - distance_});
  if (follow) follow->follow();

  if (trauma_ > 0 && shake > 0 && !reduced_) {
    shakeClock_ += dt;
    const float a = shake * trauma_ * trauma_ * 0.6f;
    const Vec3 here = cam.position();
    cam.setPosition(
        {here.x + a * std::sin(shakeClock_ * 71.0f), here.y + a * std::sin(shakeClock_ * 53.0f + 1.3f), here.z});
  }
  trauma_ = std::max(0.0f, trauma_ - 2.0f * dt);
}

}  // namespace sl::game
