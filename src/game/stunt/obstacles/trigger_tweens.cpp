/*
 * Starts one-shot tweens on obstacle parts when something enters a volume or touches the part, and
 * puts moved parts back after a respawn. Volumes whose part is listed in the scene's
 * animation_controller go through moveRegistryPart; the others hold their own target or move
 * themselves, and both ways end in startMotion. startMotion gives a part its PartHome before the
 * first tween, and sendPartsHomeAhead later finds parts by that component, so a part moved by any
 * other means is not put back.
 */
#include "game/stunt/obstacles/trigger_tweens.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "game/stunt/obstacles/animation_controller.h"

namespace sl::game {

SL_REGISTER_COMPONENT(celling_triger) {}
SL_REGISTER_COMPONENT(celling2) {}
SL_REGISTER_COMPONENT(towersimple) {}
SL_REGISTER_COMPONENT(towerstunts) {}
SL_REGISTER_COMPONENT(ladder) {}
SL_REGISTER_COMPONENT(lader2) {}
SL_REGISTER_COMPONENT(pillar) {}
SL_REGISTER_COMPONENT(boatanmation) {}
SL_REGISTER_COMPONENT(swing_wood) {}
SL_REGISTER_COMPONENT(beach) {}
SL_REGISTER_COMPONENT(jali) { reg.field("net", &jali::net).field("value", &jali::value); }
SL_REGISTER_COMPONENT(opengate) { reg.field("gate1", &opengate::gate1).field("gate2", &opengate::gate2); }
SL_REGISTER_COMPONENT(barell_floating) {}
SL_REGISTER_COMPONENT(jali_collion) {}

using K = PartMotion::Kind;

void PartHome::record() {
  position = transform().localPosition();
  rotation = transform().localRotation();
  scale = transform().localScale();
  worldPosition = transform().position();
}

void PartHome::restore() {
  // A tween still running would go on writing the transform after the reset, so it has to stop
  // first.
  engine().system<TweenSystem>().cancelAll(object());
  transform().setLocalPosition(position);
  transform().setLocalRotation(rotation);
  transform().setLocalScale(scale);
}

// Judged by the recorded start, so a part that slid away still counts where the rider meets it.
// With x = 50 a part that started at 48.5 goes back (48.5 > 48) and one that started at 47 stays
// as it is.
int sendPartsHomeAhead(Object& root, float x) {
  int moved = 0;
  for (PartHome* h : root.getComponentsInChildren<PartHome>(true))
    if (h->worldPosition.x > x - 2.0f) {
      h->restore();
      ++moved;
    }
  return moved;
}

void startMotion(Object& o, const PartMotion& m) {
  // Recorded once only: a second entry finds the part under way or at its end, and recording then
  // would lose the true start.
  if (!o.getComponent<PartHome>()) o.addComponent<PartHome>()->record();
  auto& tweens = o.engine().system<TweenSystem>();
  switch (m.kind) {
    case K::MoveX: tweens.moveLocalX(o, m.value.x, m.seconds); break;
    case K::MoveY: tweens.moveLocalY(o, m.value.x, m.seconds); break;
    case K::MoveZ: tweens.moveLocalZ(o, m.value.x, m.seconds); break;
    case K::Rotate: tweens.rotateLocal(o, m.value, m.seconds); break;
    case K::ScaleY: tweens.scaleLocalY(o, m.value.x, m.seconds); break;
  }
}

// A negative layer number counts as no match, so without that layer in the project no barrel sinks
// and no net stretches.
bool onRiderLayer(const Contact& c) {
  if (!c.otherObject) return false;
  const int layer = c.otherObject->engine().layerNumber(kRiderLayerName);
  return layer >= 0 && c.otherObject->layer() == layer;
}

void keepRiderTriggersOut(Engine& engine) {
  const int triggers = engine.layerNumber(kTriggerLayerName), ragdoll = engine.layerNumber("Ragdoll");
  if (triggers >= 0 && ragdoll >= 0) engine.system<PhysicsWorld>().ignoreLayerCollision(triggers, ragdoll, true);
}

void RegistryTrigger::onCreate() { keepRiderTriggersOut(engine()); }
void jali::onCreate() { keepRiderTriggersOut(engine()); }
void opengate::onCreate() { keepRiderTriggersOut(engine()); }

void RegistryTrigger::moveRegistryPart(Ref<Object> animation_controller::*part, const char* partName,
                                       const PartMotion& m) {
  animation_controller* reg = animation_controller::inst.get();
  Object* target = reg ? (reg->*part).get() : nullptr;
  if (!target) {
    // The flag silences the message, not the lookup: each entry looks again, so a part set later
    // still moves.
    if (!reported_)
      log::error(typeName() + " on " + object().path() + ": " +
                 (reg ? std::string("animation_controller has no ") + partName
                      : std::string("no animation_controller in the scene")));
    reported_ = true;
    return;
  }
  startMotion(*target, m);
}

void celling_triger::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::celling1, "celling1", {K::MoveX, {-24, 0, 0}, 0.5f});
}
void celling2::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::celling2, "celling2", {K::MoveY, {-2, 0, 0}, 0.5f});
}
void towersimple::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::tower, "tower", {K::MoveY, {1.9f, 0, 0}, 0.5f});
}
void towerstunts::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::tower_stunts, "tower_stunts", {K::Rotate, {0, 0, 0}, 0.5f});
}
void ladder::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::lader, "lader", {K::MoveZ, {21, 0, 0}, 1.0f});
}
void lader2::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::lader2, "lader2", {K::MoveZ, {35, 0, 0}, 1.0f});
}
void pillar::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::pillar, "pillar", {K::Rotate, {17.51f, -176.017f, 1.737f}, 1.0f});
}
void boatanmation::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::boat1, "boat1", {K::Rotate, {-253, 168, -11.34f}, 1.0f});
}
void swing_wood::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::swing_boat, "swing_boat", {K::MoveY, {-15, 0, 0}, 10.0f});
}
void beach::onTriggerEnter(const Contact&) {
  moveRegistryPart(&animation_controller::beachup, "beachup", {K::MoveY, {433, 0, 0}, 5.0f});
}
// Shares reported_ with the entry handler: with both beach parts unset, only the first failure is
// logged.
void beach::onTriggerExit(const Contact&) {
  moveRegistryPart(&animation_controller::beach_move, "beach_move", {K::MoveX, {16, 0, 0}, 1.0f});
}

void jali::onTriggerEnter(const Contact&) {
  // The height travels in x because startMotion reads the end value of a move from there.
  if (net) startMotion(*net, {K::MoveY, {value, 0, 0}, 1.5f});
}

void opengate::onTriggerEnter(const Contact& c) {
  if (!c.otherObject || c.otherObject->tag != "Player") return;
  if (gate1) startMotion(*gate1, {K::Rotate, {0, -150, 0}, 1.0f});
  if (gate2) startMotion(*gate2, {K::Rotate, {0, -235, 0}, 1.0f});
}

void barell_floating::onCollisionEnter(const Contact& c) {
  if (!onRiderLayer(c)) return;
  floatBackSteps_ = 0;  // drops a float-back still waiting
  // Both barrel tweens aim at fixed local heights, -0.2 and 0, so a barrel has to be placed at
  // local y 0 to float back to where it began.
  startMotion(object(), {K::MoveY, {-0.2f, 0, 0}, 1.0f});
}

// The exit comes after this step's components ran: the wait is counted from the next step.
void barell_floating::onCollisionExit(const Contact&) {
  // With a 0.02 s step this is 1 + 5 = 6, and the sixth onPhysicsStep from now starts the
  // float-back. Rounding keeps a quotient a hair under 5 from losing a step.
  floatBackSteps_ = 1 + static_cast<int>(std::lround(kFloatBackDelay / engine().time().fixedDeltaTime));
}

void barell_floating::onPhysicsStep() {
  // An idle barrel stays at 0, so the tween starts once, on the step that takes the count from 1
  // to 0.
  if (floatBackSteps_ > 0 && --floatBackSteps_ == 0) startMotion(object(), {K::MoveY, {0, 0, 0}, 1.0f});
}

// No exit handler undoes the stretch; it lasts until PartHome restores the part.
void jali_collion::onCollisionEnter(const Contact& c) {
  if (onRiderLayer(c)) startMotion(object(), {K::ScaleY, {5, 0, 0}, 0.1f});
}

}  // namespace sl::game
