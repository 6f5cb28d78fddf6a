#include "game/stunt/obstacles/level_triggers.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "game/riding/body_trigger.h"
#include "game/riding/callouts.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_events.h"
#include "game/stunt/obstacles/trigger_tweens.h"

namespace sl::game {

SL_REGISTER_COMPONENT(finish_line) {}
SL_REGISTER_COMPONENT(object_active) {
  reg.field("obj1", &object_active::obj1).field("obj2", &object_active::obj2).field("bike", &object_active::bike);
}
SL_REGISTER_COMPONENT(RiderCue) { reg.field("words", &RiderCue::words); }
SL_REGISTER_COMPONENT(Finish_triger) {}
SL_REGISTER_COMPONENT(TurnCameras) {}

namespace {
bool isPlayer(const Contact& c) { return c.otherObject && c.otherObject->tag == "Player"; }
}  // namespace

void finish_line::onTriggerEnter(const Contact& c) {
  if (completed_ || !isPlayer(c)) return;
  Motorcycle_Controller* bike = c.otherObject->getComponentInParent<Motorcycle_Controller>();
  // A bike's ride finishes once: its rider may have reached the finish first.
  if (bike && BodyTrigger::finish) return;
  if (!RideEvents::Finishes::heard()) {
    log::error("finish_line on " + object().path() + ": no level in the scene hears the finish");
    return;
  }
  completed_ = true;
  // The ride is over, whichever part got there first: the rider touching the line after the
  // bike is no second finish.
  if (bike) BodyTrigger::finish = true;
  RideEvents::Finishes::raise({bike});
}

void object_active::onCreate() { keepRiderTriggersOut(engine()); }
void Finish_triger::onCreate() { keepRiderTriggersOut(engine()); }
void RiderCue::onCreate() { keepRiderTriggersOut(engine()); }

void RiderCue::onTriggerEnter(const Contact& c) {
  if (shown_ || !isPlayer(c)) return;
  shown_ = true;
  Callouts::announce(CalloutKind::Warning, words);
}
void TurnCameras::onCreate() { keepRiderTriggersOut(engine()); }

Motorcycle_Controller* object_active::braked(const Contact& c) const {
  // The scene's bike (a part of it will do); unset, the bike that entered, else the current one.
  Motorcycle_Controller* mc = nullptr;
  if (bike)
    mc = bike->getComponentInParent<Motorcycle_Controller>();
  else if (c.otherObject)
    mc = c.otherObject->getComponentInParent<Motorcycle_Controller>();
  if (!mc && !bike) mc = Motorcycle_Controller::inst.get();
  return mc;
}

void object_active::onTriggerEnter(const Contact& c) {
  if (obj1) obj1->setActive(true);
  if (obj2) obj2->setActive(false);
  if (Motorcycle_Controller* mc = braked(c)) {
    if (inside_++ == 0) mc->enterBrakeZone();
  }
}

void object_active::onTriggerExit(const Contact& c) {
  Motorcycle_Controller* mc = braked(c);
  if (!mc || inside_ == 0) return;
  // Past the zone once the last of the bike's parts is out.
  if (--inside_ == 0) mc->leaveBrakeZone();
}

void Finish_triger::onTriggerEnter(const Contact& c) {
  log::error("ss" + (c.otherCollider ? c.otherCollider->object().name : std::string()));
}

// Two tagged colliders entering give 2, and one leaving gives 1; the count is back at 0 when both
// are out.
void TurnCameras::onTriggerEnter(const Contact& c) {
  if (isPlayer(c)) ++playerContacts_;
}
void TurnCameras::onTriggerExit(const Contact& c) {
  if (isPlayer(c)) --playerContacts_;
}

}  // namespace sl::game
