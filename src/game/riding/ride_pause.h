#pragma once
// The pause both level managers share. Pausing silences the level at once (its ride sounds
// stop, the listener goes quiet); time, and with it the ride and everything the rider's keys
// do, freezes a moment later, once the dialog has come in, unless the player resumed first.
// The ride goes on through that moment as it would unpaused: a replay, which knows nothing of
// pauses, plays it back the same. Resuming, and every way out of the level, lets time run
// again at the player's volume.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/routine.h"

namespace sl {
class Engine;
class Input;
}  // namespace sl

namespace sl::game {

class RidePause {
 public:
  // Not quite zero: the UI's own clocks still read a moving time.
  static constexpr float kFrozenTimeScale = 0.00001f;
  static constexpr float kFreezeDelay = 0.5f;

  // Starts a pause (nothing if one is on). The returned routine is the owner's to run: it
  // freezes time after the delay, then calls onFrozen, unless the pause ended meanwhile.
  Routine pause(Engine& e, std::function<void()> onFrozen = {});
  // Ends the pause (nothing if none is on): time runs, the ride sounds go on, the player
  // hears at their own volume.
  void resume(Engine& e);
  bool paused() const { return paused_; }

  // The window lost its focus since the last look (the player switched away): the ride should
  // wait paused. The first look only takes note of where the input stands.
  bool focusLost(const Input& in);

  // Time stands still (a result dialog, after its own wait).
  static void freeze(Engine& e);
  // Leaves the level for `scene`: time runs again, the sound manager goes along with the game
  // and the player's volume holds in the next scene.
  static void leave(Engine& e, const std::string& scene);

 private:
  Routine freezeLater(Engine& e, int serial, std::function<void()> onFrozen);
  int serial_ = 0;
  bool paused_ = false;
  bool focusSeen_ = false;
  std::uint64_t focusReleases_ = 0;  // the input's count of focus losses last seen
};

}  // namespace sl::game
