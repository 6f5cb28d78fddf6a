#include "game/riding/body_trigger.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "game/riding/callouts.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_events.h"
#include "game/riding/ride_presentation.h"

namespace sl::game {

SL_REGISTER_COMPONENT(BodyTrigger) {
  reg.field("bonesCrackSound", &BodyTrigger::bonesCrackSound)
      .field("hitSound", &BodyTrigger::hitSound)
      .field("oohCrowdSound", &BodyTrigger::oohCrowdSound)
      .field("winText", &BodyTrigger::winText)
      .field("nextLevel", &BodyTrigger::nextLevel)
      .field("crashText", &BodyTrigger::crashText)
      .field("winTextColor", &BodyTrigger::winTextColor)
      .field("crashTextColor", &BodyTrigger::crashTextColor);
}

namespace {
Object& rootOf(Object& o) {
  Object* root = &o;
  while (root->transform().parent()) root = root->transform().parent();
  return *root;
}

// Null when the root object carries no controller, so callers test the result before using it.
Motorcycle_Controller* bikeOf(Object& o) { return rootOf(o).getComponent<Motorcycle_Controller>(); }
}  // namespace

void BodyTrigger::onFirstFrame() {
  // finish is static and outlives a scene load, so a win in the last scene would still stand here
  // without this.
  finish = false;
  finishedHere_ = false;
  bonesCrackSC = addCrashSound(object(), bonesCrackSound);
  hitSC = addCrashSound(object(), hitSound);
  oohCrowdSC = addCrashSound(object(), oohCrowdSound);

  // The rider's own limbs brush these volumes as the body moves; only the world counts.
  auto& physics = engine().system<PhysicsWorld>();
  const auto own = object().getComponents<Collider>();
  for (Collider* other : rootOf(object()).getComponentsInChildren<Collider>(true))
    for (Collider* mine : own)
      if (other != mine) physics.ignoreCollision(mine, other);
}

void BodyTrigger::onTriggerEnter(const Contact& contact) {
  using MC = Motorcycle_Controller;
  const std::string tag = contact.otherObject ? contact.otherObject->tag : std::string();
  MC* bike = bikeOf(object());

  // Once a ride: the level may have seen the bike reach the finish before the rider did.
  if (tag == "ss" && !MC::crash && !finish) {
    log::error(std::string("Motorcycle_Controller.crash :: ") + (MC::crash ? "True" : "False"));
    finish = true;
    finishedHere_ = true;
    MC::isControllable = false;
    if (bike && bike->rearWheel) bike->rearWheel->setFreezeRotation(true);
    const bool mobile = bike && bike->forMobile;
    const std::string opening = "CONGRATULATIONS, YOU WON! \n YOUR SCORE IS: " + std::to_string(MC::score);
    const int index = engine().activeSceneIndex();
    const int count = static_cast<int>(engine().buildList().size());
    std::string message;
    if (index < count - 1) {
      nextLevel = true;
      message = opening + (mobile ? "\n\n TAP ON SCREEN FOR NEXT LEVEL" : "\n\n PRESS SPACE FOR NEXT LEVEL");
    } else {
      nextLevel = false;
      message = opening + (mobile ? "\n\n TAP ON SCREEN TO PLAY FIRST LEVEL" : "\n\n PRESS SPACE TO PLAY FIRST LEVEL");
    }
    showText(winText.get(), message);
    // A level that hears the finish shows its callout in its own flow.
    if (RideEvents::Finishes::raise({bike}) == 0) Callouts::announce(CalloutKind::Finish);
  }

  // Another sensor (an obstacle's start volume) is nothing the rider can hit.
  const auto* other = dynamic_cast<const Collider*>(contact.otherCollider);
  const bool sensor = other && other->isTrigger && tag != "ss";
  if (tag != "Checkpoint" && !sensor && !MC::crash) {
    MC::crash = true;
    play(bonesCrackSC.get());
    play(hitSC.get());
    play(oohCrowdSC.get());
  }
}

void BodyTrigger::crashResponded(Motorcycle_Controller& bike) {
  // The finish contact counts as a crash too, but the level hears of it as the finish.
  if (!finish) RideEvents::Crashes::raise({&bike});
}

void BodyTrigger::onFrame() {
  // Only the part that reached the finish decides where the tap leads: the rider's other
  // parts never saw the finish and would send the player to the first scene.
  if (!finish || !finishedHere_) return;
  const Input& in = engine().input();
  const bool tap = in.touchCount() > 0 && in.touches()[0].phase == TouchPhase::Began;
  if (!in.keyDown(Key::Space) && !tap) return;
  engine().loadScene(nextLevel ? engine().activeSceneIndex() + 1 : 0);
  // score is static and a new bike's label shows whatever it holds, so the old points would carry
  // over into the next scene.
  Motorcycle_Controller::score = 0;
}

}  // namespace sl::game
