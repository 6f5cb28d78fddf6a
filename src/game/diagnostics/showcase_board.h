#pragma once
#include "engine/core/component.h"

namespace sl::game {

// The demo scene's switchboard: its widgets' events land here and leave a trace in the log
// and the settings store, so a player (or a test) can see that a click or a drag arrived.
class ShowcaseBoard : public Component {
 public:
  int clicks = 0;

  void buttonClicked();
  void sliderMoved(float value);
  void linkClicked();
  // Logs the keys that went down or up this frame, so a test can see keys arrive from the window.
  void onFrame() override;
};

}  // namespace sl::game
