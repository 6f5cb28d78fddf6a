#pragma once
// The controls screen: one row per riding action with its key and its pad button. Pressing a
// binding waits for the next key (or pad button); Escape cancels. A key bound to two actions
// is flagged on both rows and named in the warning line; RESTORE DEFAULTS puts everything back.
// Every change is stored at once (see ControlBindings). Keys and pad buttons the game keeps
// for itself (pause, restart, respawn, the overlays, full screen, screenshots) are refused
// with a line saying what they do, and the screen waits for another.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/frontend/control_bindings.h"

namespace sl {
class Button;
class Text;
}  // namespace sl

namespace sl::game {

// What the game does with a key of its own ("pauses the game"...), or nullptr when a riding
// action may take it. C respawns, so it stays free for RESPAWN alone.
const char* reservedKeyUse(Key key, int action);
const char* reservedPadUse(int button, int action);

class ControlsRebind : public Component {
 public:
  std::vector<Ref<Button>> keyButtons;  // one per action, in ControlBindings::Action order
  std::vector<Ref<Button>> padButtons;
  Ref<Text> warning;

  void listenKey(int action);
  void listenPad(int action);
  void restoreDefaults();

  // -1 when not waiting; the action and whether it waits for a pad button otherwise.
  int listeningAction() const { return action_; }
  const ControlBindings& bindings() const { return bindings_; }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  void listen(int action, bool pad);
  void stop();
  void refresh();

  ControlBindings bindings_;
  std::string refused_;  // why the last press was not taken, while waiting for another
  int action_ = -1;
  bool pad_ = false;
  long long startFrame_ = -1;
};

}  // namespace sl::game
