#pragma once
#include <string>

#include "engine/core/component.h"

namespace sl::game {

// Opens a scene from a button, a key or after a delay: the way between the interim start
// screen, the practice ground and the showcase until the real menus arrive.
class SceneLink : public Component {
 public:
  std::string scene;           // by name, any letter case
  float delaySeconds = -1.0f;  // >= 0: open by itself after this many seconds of real time
  std::string key;             // a key name ("Return", "P"): pressing it opens the scene
  bool quitKey = false;        // Escape quits the game from here

  void onFirstFrame() override;
  void onFrame() override;
  void open();
  void quit();

 private:
  void go();
  Routine openLater();
};

}  // namespace sl::game
