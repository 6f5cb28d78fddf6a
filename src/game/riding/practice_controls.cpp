/*
 * Gives the practice buttons their effect by writing the bike's public input flags directly. Each
 * handler fetches the current bike at the moment of the call and tests it, so a press with no bike
 * does nothing. Showing the buttons' canvas is a separate path, driven by whether touch has been
 * seen.
 */
#include "game/riding/practice_controls.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "game/riding/drive_buttons.h"
#include "game/riding/motorcycle_controller.h"

namespace sl::game {

SL_REGISTER_COMPONENT(PracticeControls) {
  reg.field("buttons", &PracticeControls::buttons);
  reg.op("accelerateDown", &PracticeControls::accelerateDown)
      .op("accelerateUp", &PracticeControls::accelerateUp)
      .op("brakeDown", &PracticeControls::brakeDown)
      .op("brakeUp", &PracticeControls::brakeUp)
      .op("leanBackDown", &PracticeControls::leanBackDown)
      .op("leanBackUp", &PracticeControls::leanBackUp)
      .op("leanForwardDown", &PracticeControls::leanForwardDown)
      .op("leanForwardUp", &PracticeControls::leanForwardUp);
}

namespace {
Motorcycle_Controller* bike() { return Motorcycle_Controller::inst.get(); }
}  // namespace

void PracticeControls::onFirstFrame() {
  // A canvas left active in the scene is hidden here unless touch was already noted; an unset
  // reference is skipped.
  if (Object* b = buttons.get()) b->setActive(touchSeen);
}

void PracticeControls::onFrame() {
  // This only shows the canvas, and nothing in this component hides it again after the first
  // frame.
  if (noteTouch(engine().input()))
    if (Object* b = buttons.get()) b->setActive(true);
}

void PracticeControls::accelerateDown() {
  // Only the flag changes; gasAmount is left as it stands.
  if (auto* b = bike()) b->accelerate = true;
}
void PracticeControls::accelerateUp() {
  if (auto* b = bike()) b->accelerate = false;
}
void PracticeControls::brakeDown() {
  if (auto* b = bike()) b->brake = true;
}
void PracticeControls::brakeUp() {
  if (auto* b = bike()) b->brake = false;
}
void PracticeControls::leanBackDown() {
  // Both flags are set in one statement, so leftORright never lags behind the lean direction.
  if (auto* b = bike()) b->left = b->leftORright = true;
}
void PracticeControls::leanBackUp() {
  if (auto* b = bike()) b->left = b->leftORright = false;
}
void PracticeControls::leanForwardDown() {
  if (auto* b = bike()) b->right = b->leftORright = true;
}
void PracticeControls::leanForwardUp() {
  if (auto* b = bike()) b->right = b->leftORright = false;
}

}  // namespace sl::game
