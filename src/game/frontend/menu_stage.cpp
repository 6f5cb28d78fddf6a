/*
 * Drives the bike display behind the menu and in the garage: which bike shows, how the turntable
 * and camera move, and how often the renderer draws the scene. Each onFrame settles the mode and
 * the bike, eases the motion and the camera pose towards their targets, places the camera, and
 * then passes the renderer its rates. pose_ runs from 0 at the menu view to 1 at the garage view,
 * and motion_ from 0 at rest to 1 at full speed. onDisable resets the renderer settings that
 * onFrame makes.
 */
#include "game/frontend/menu_stage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/garage/vehicle_selection.h"
#include "game/riding/camera_look_ahead.h"
#include "game/state/progress.h"

namespace sl::game {

SL_REGISTER_COMPONENT(MenuStage) {
  reg.field("bikes", &MenuStage::bikes)
      .field("turntable", &MenuStage::turntable)
      .field("view", &MenuStage::view)
      .field("garageView", &MenuStage::garageView)
      .field("menuHalfWidth", &MenuStage::menuHalfWidth)
      .field("menuScreenX", &MenuStage::menuScreenX)
      .field("menuHeight", &MenuStage::menuHeight)
      .field("menuLookY", &MenuStage::menuLookY)
      .field("garagePosition", &MenuStage::garagePosition)
      .field("garageTarget", &MenuStage::garageTarget)
      .field("spinSpeed", &MenuStage::spinSpeed)
      .field("driftAmplitude", &MenuStage::driftAmplitude)
      .field("driftPeriod", &MenuStage::driftPeriod)
      .field("poseSeconds", &MenuStage::poseSeconds)
      .field("sceneRate", &MenuStage::sceneRate)
      .field("busySeconds", &MenuStage::busySeconds)
      .field("restAfter", &MenuStage::restAfter)
      .field("easeSeconds", &MenuStage::easeSeconds)
      .field("resolution", &MenuStage::resolution)
      .field("backdropRate", &MenuStage::backdropRate);
}

namespace {
constexpr float kPi = 3.14159265358979f;

// Looking from `from` at `to`, level (no roll).
Quat lookAt(const Vec3& from, const Vec3& to) {
  // From {0, 1, -1} to the origin, d is {0, -1, 1}: yaw 0 and pitch 45, so a positive pitch looks
  // down.
  const Vec3 d = to - from;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  const float yaw = std::atan2(d.x, d.z) * 180.0f / kPi;
  const float pitch = std::atan2(-d.y, flat) * 180.0f / kPi;
  return Quat::euler({pitch, yaw, 0});
}

Vec3 mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
}  // namespace

void MenuStage::onEnable() {
  reducedMotion_ = engine().settings().getInt(CameraLookAhead::kReducedMotionKey, 0) != 0;
  inGarage_ = garageView && garageView->activeInHierarchy();
  // Starts at the end pose of the current mode, so opening the stage shows no camera slide.
  pose_ = inGarage_ ? 1.0f : 0.0f;
  // No bike has this index, so the first frame that finds one counts as a change and starts the
  // busy time.
  shown_ = -1;
  idle_ = 0;
  motion_ = reducedMotion_ ? 0.0f : 1.0f;
  // Without this starting point, a pointer at rest could count as moved on the first frame.
  pointer_ = engine().input().pointer();
  place(0);
}

void MenuStage::onDisable() {
  Renderer& r = engine().system<Renderer>();
  r.setSceneDrawRate(0);
  r.setSceneResolutionLimit(1);
  r.setBackdrop(nullptr, 0);
}

// Held keys and buttons count, not only new presses. Each call moves the stored pointer position
// on, so a second call in the same frame would miss the movement.
bool MenuStage::playerActive() {
  const Input& in = engine().input();
  const Vec3 p = in.pointer();
  const bool moved = p.x != pointer_.x || p.y != pointer_.y;
  pointer_ = p;
  if (moved || !in.touches().empty() || std::fabs(in.stickX()) > 0.2f || std::fabs(in.stickY()) > 0.2f) return true;
  for (int k = 0; k < static_cast<int>(Key::Count); ++k)
    if (in.key(static_cast<Key>(k))) return true;
  for (int b = 0; b < kMaxGamepadButtons; ++b)
    if (in.gamepadButton(b)) return true;
  return false;
}

int MenuStage::menuBike() const {
  // The bike last chosen to ride, while the player still owns it (as the garage opens on it).
  const Settings& s = engine().settings();
  // Bike 0 is the fallback and needs no ownership check. With four bikes, a stored 2 is used if
  // its garage key reads 1, while a stored 5 gives 0.
  const int last = s.getInt(VehicleSelection::kLastBikeKey, 0);
  const bool owned = last > 0 && last < static_cast<int>(bikes.size()) && s.getInt(garageKey(last), 0) == 1;
  return owned ? last : 0;
}

void MenuStage::onFrame() {
  const float dt = engine().time().realDeltaTime;
  // The switch can change in the settings dialog while the stage is up.
  reducedMotion_ = engine().settings().getInt(CameraLookAhead::kReducedMotionKey, 0) != 0;
  inGarage_ = garageView && garageView->activeInHierarchy();

  // In the menu the stage shows the chosen bike; in the garage the garage shows the one browsed.
  int now = -1;
  if (!inGarage_) {
    now = menuBike();
    // Flips only the bikes whose state is wrong, leaving one active at most.
    for (std::size_t i = 0; i < bikes.size(); ++i)
      if (Object* b = bikes[i].get(); b && b->activeSelf() != (static_cast<int>(i) == now))
        b->setActive(!b->activeSelf());
  } else {
    for (std::size_t i = 0; i < bikes.size(); ++i)
      if (bikes[i] && bikes[i]->activeSelf()) now = static_cast<int>(i);
  }
  if (now != shown_) busy_ = busySeconds;
  shown_ = now;

  const bool dragging = !engine().input().touches().empty();
  // In the garage the player turns the table; behind the menu it turns by itself.
  idle_ = playerActive() ? 0.0f : idle_ + dt;
  const float wanted = reducedMotion_ || idle_ >= restAfter ? 0.0f : 1.0f;
  // motion_ changes in a straight line: with easeSeconds 0.5 and a dt of 0.02 it moves 0.04 a
  // frame, 25 frames from rest to full. The min and max stop it from overshooting, and the first
  // branch avoids a division by zero.
  if (reducedMotion_ || easeSeconds <= 0)
    motion_ = wanted;
  else
    motion_ =
        wanted > motion_ ? std::min(wanted, motion_ + dt / easeSeconds) : std::max(wanted, motion_ - dt / easeSeconds);
  if (turntable && motion_ > 0 && !dragging && !inGarage_) {
    Transform& t = turntable->transform();
    t.setLocalRotation(t.localRotation() * Quat::euler({0, spinSpeed * motion_ * dt, 0}));
  }
  const float target = inGarage_ ? 1.0f : 0.0f;
  // Read before pose_ moves, so the frame in which the camera arrives still counts as easing.
  const bool easing = pose_ != target;
  if (reducedMotion_ || poseSeconds <= 0)
    pose_ = target;
  else
    pose_ = target > pose_ ? std::min(target, pose_ + dt / poseSeconds) : std::max(target, pose_ - dt / poseSeconds);
  clock_ += static_cast<double>(dt * motion_);  // the sway slows and stops where it is
  place(dt);

  busy_ = std::max(0.0f, busy_ - dt);
  const bool full = dragging || easing || busy_ > 0;
  Renderer& r = engine().system<Renderer>();
  // sceneRate applies only while the slow sway and spin are all that moves. A drag, a camera slide
  // or a fresh bike change passes 0 instead, the value onDisable also sets.
  r.setSceneDrawRate(full || reducedMotion_ ? 0 : sceneRate);
  r.setSceneResolutionLimit(resolution);
  r.setBackdrop(backdropRate > 0 ? turntable.get() : nullptr, backdropRate);
}

void MenuStage::menuPose(Vec3& at, Vec3& look) const {
  const Renderer& r = engine().system<Renderer>();
  const float aspect = r.drawableHeight() > 0
                           ? static_cast<float>(r.drawableWidth()) / static_cast<float>(r.drawableHeight())
                           : 16.0f / 9.0f;
  const Camera* cam = view ? view->getComponent<Camera>() : nullptr;
  const float fov = cam ? cam->fieldOfView : 40.0f;
  const float across = std::tan(fov * 0.5f * kPi / 180.0f) * std::max(aspect, 0.5f);
  // Backs the camera off until menuHalfWidth fills half the picture at the stage's centre. A field
  // of view of 90 and an aspect of 2 give across 2, so a half width of 4 needs distance 2; a
  // narrower window moves the camera further back. The lower limits keep the divisor above zero.
  const float distance = menuHalfWidth / std::max(across, 0.05f);
  // Camera and target shift together, which moves the stage across the picture without turning the
  // view. With menuScreenX 0.5 the centre sits halfway between the middle and the edge.
  const float x = -menuScreenX * menuHalfWidth;
  at = {x, menuHeight, -distance};
  look = {x, menuLookY, 0};
}

void MenuStage::place(float) {
  if (!view) return;
  // Eases both ends of the slide: a pose_ of 0.25 gives about 0.16, and 0.5 gives 0.5.
  const float e = pose_ * pose_ * (3 - 2 * pose_);  // smoothstep
  Vec3 menuAt, menuLook;
  menuPose(menuAt, menuLook);
  Vec3 at = mix(menuAt, garagePosition, e);
  const Vec3 look = mix(menuLook, garageTarget, e);
  if (driftPeriod > 0) {
    // Two slow sways out of step, so the path never quite repeats a straight line.
    const auto ph = static_cast<float>(clock_ * 2.0 * kPi / driftPeriod);
    at = at + Vec3{driftAmplitude.x * std::sin(ph), driftAmplitude.y * std::sin(ph * 0.61f + 1.3f),
                   driftAmplitude.z * std::sin(ph * 0.43f + 0.4f)};
  }
  view->transform().setPosition(at);
  // Only the position sways; the rotation is worked out from the swayed point, so the camera stays
  // aimed at the same target.
  view->transform().setRotation(lookAt(at, look));
}

}  // namespace sl::game
