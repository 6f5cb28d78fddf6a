#pragma once
// The practice ground's riding buttons: press and release set and clear the flags of the
// current bike. They act on the most recent bike, so they follow a respawned one, and skip
// a bike that is gone.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class PracticeControls : public Component {
 public:
  // The buttons' canvas: hidden on a desktop until a finger touches the screen.
  Ref<Object> buttons;

  void onFirstFrame() override;
  void onFrame() override;
  void accelerateDown();
  void accelerateUp();
  void brakeDown();
  void brakeUp();
  void leanBackDown();
  void leanBackUp();
  void leanForwardDown();
  void leanForwardUp();
};

}  // namespace sl::game
