/*
 * Silences a ride at once and slows its clock a moment later. pause() mutes the sound and returns
 * a coroutine that waits, then freezes time. resume() undoes both, and through paused_ and serial_
 * it also tells a coroutine still waiting that its pause is over.
 */
#include "game/riding/ride_pause.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/audio/sound_manager_script.h"

namespace sl::game {

Routine RidePause::pause(Engine& e, std::function<void()> onFrozen) {
  if (paused_) return {};
  if (SoundManager_Script* s = SoundManager_Script::get()) {
    s->buttonClickSound();
    s->gp_Sound_Stop();
  }
  e.system<AudioSystem>().setListenerVolume(0);
  paused_ = true;
  // Each pause takes a new number: the first waits with 1, a resume moves serial_ to 2, a second
  // pause waits with 3. The first wait then wakes, finds 1 is not 3 and ends.
  return freezeLater(e, ++serial_, std::move(onFrozen));
}

Routine RidePause::freezeLater(Engine& e, int serial, std::function<void()> onFrozen) {
  co_await waitSeconds(kFreezeDelay);
  // A resume within the wait ended this pause: nothing may freeze the game behind a closed dialog.
  if (serial != serial_ || !paused_) co_return;
  if (onFrozen) onFrozen();
  freeze(e);
}

void RidePause::resume(Engine& e) {
  if (!paused_) return;
  if (SoundManager_Script* s = SoundManager_Script::get()) {
    s->buttonClickSound();
    s->gp_Sound_Resume();
  }
  e.setTimeScale(1);
  SoundManager_Script::restorePlayerVolume(e);
  paused_ = false;
  ++serial_;
}

bool RidePause::focusLost(const Input& in) {
  // Compares counts rather than a current state, so a focus loss that came and went between two
  // looks still shows.
  const bool lost = focusSeen_ && in.releases() != focusReleases_;
  focusSeen_ = true;
  focusReleases_ = in.releases();
  return lost;
}

void RidePause::freeze(Engine& e) { e.setTimeScale(kFrozenTimeScale); }

void RidePause::leave(Engine& e, const std::string& scene) {
  e.setTimeScale(1);
  if (SoundManager_Script* s = SoundManager_Script::get()) s->moveToSceneRoot();
  e.loadScene(scene);
  SoundManager_Script::restorePlayerVolume(e);
}

}  // namespace sl::game
