/*
 * Records the last checkpoint passed and the score at that moment in statics, from which Reset
 * builds a new bike. Motorcycle_Controller calls Reset after a crash and then destroys the old
 * bike itself.
 */
#include "game/riding/checkpoint.h"

#include "engine/core/engine.h"
#include "engine/scene/registry.h"
#include "game/riding/callouts.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_presentation.h"

namespace sl::game {

SL_REGISTER_COMPONENT(Checkpoint) {
  reg.field("bike", &Checkpoint::bike)
      .field("tagToCheck", &Checkpoint::tagToCheck)
      .field("activatedColor", &Checkpoint::activatedColor)
      .field("objectToChange", &Checkpoint::objectToChange)
      .field("ToChangeobject", &Checkpoint::ToChangeobject);
}

void Checkpoint::onFirstFrame() {
  audioSource = soundOf(object());
  // moto is shared, so the last checkpoint to start decides which bike a respawn creates.
  moto = bike;
}

void Checkpoint::onTriggerEnter(const Contact& contact) {
  // Further contacts with the current checkpoint change nothing, so points scored since the first
  // one are not recorded.
  if (lastPoint == &object()) return;
  if (!contact.otherObject || contact.otherObject->tag != tagToCheck) return;
  lastPoint = object().ref();
  if (ToChangeobject) ToChangeobject->setActive(false);
  if (objectToChange) objectToChange->setActive(true);
  play(audioSource.get());
  scoreAtLastPoint = Motorcycle_Controller::score;
  Callouts::announce(CalloutKind::Checkpoint);
}

Object* Checkpoint::Reset() {
  Object* point = lastPoint.get();
  if (!point || moto.empty()) return nullptr;
  Object* bike = point->engine().instantiate(moto.path, point->transform().position(), Quat{});
  // Points scored after the checkpoint are lost: passing at 300 and crashing at 500 goes on from
  // 300.
  Motorcycle_Controller::score = scoreAtLastPoint;
  return bike;
}

}  // namespace sl::game
