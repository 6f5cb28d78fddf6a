#include "engine/render/smooth_follow.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace sl {

namespace {
// Exponential approach that does not depend on the frame length.
float damp(float from, float to, float rate, float dt) {
  if (rate <= 0) return to;
  return to + (from - to) * std::exp(-rate * dt);
}
float dampAngle(float from, float to, float rate, float dt) {
  float delta = std::remainder(to - from, 360.0f);  // shortest way round, in [-180, 180]
  if (rate <= 0) return from + delta;
  return from + delta * (1.0f - std::exp(-rate * dt));
}

// Rotation that looks from 'from' towards 'to' with world up.
Quat lookRotation(const Vec3& dir) {
  Vec3 f = dir.normalized();
  if (f.length() < 1e-6f) return {};
  float yaw = std::atan2(f.x, f.z) * kRad2Deg;
  float pitch = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, f.y))) * kRad2Deg;
  return Quat::euler({pitch, yaw, 0});
}
}  // namespace

void SmoothFollow::setTarget(Object* o) { target = o ? o->ref() : Ref<Object>(); }

void SmoothFollow::onLateFrame() {
  Object* t = target.get();
  if (!t) return;
  float dt = engine().time().deltaTime;
  Vec3 tp = t->transform().position();
  Vec3 fwd = t->transform().forward();
  float wantedYaw = std::atan2(fwd.x, fwd.z) * kRad2Deg;
  float wantedHeight = tp.y + height;

  Vec3 cp = transform().position();
  Vec3 fromTarget = cp - tp;
  // The camera sits behind the target: its yaw is that of the direction camera -> target.
  float currentYaw = (std::fabs(fromTarget.x) + std::fabs(fromTarget.z) > 1e-6f)
                         ? std::atan2(-fromTarget.x, -fromTarget.z) * kRad2Deg
                         : wantedYaw;
  float yaw = dampAngle(currentYaw, wantedYaw, rotationDamping, dt);
  float y = damp(cp.y, wantedHeight, heightDamping, dt);

  float rad = yaw * kDeg2Rad;
  Vec3 pos{tp.x - std::sin(rad) * distance, y, tp.z - std::cos(rad) * distance};
  transform().setPosition(pos);
  transform().setRotation(lookRotation(tp - pos));
}

SL_REGISTER_COMPONENT(SmoothFollow) {
  reg.field("target", &SmoothFollow::target)
      .field("distance", &SmoothFollow::distance)
      .field("height", &SmoothFollow::height)
      .field("rotationDamping", &SmoothFollow::rotationDamping)
      .field("heightDamping", &SmoothFollow::heightDamping);
}

}  // namespace sl
