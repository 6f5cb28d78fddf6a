/*
 * Loads the scene named in a field when a button op, a key press or a timer asks for it. A press
 * goes through open(), which plays the click and then calls go(); the timer calls go() directly
 * and stays silent. Escape can also end the game, but only where quitKey is set.
 */
#include "game/frontend/scene_link.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "game/audio/sound_manager_script.h"

namespace sl::game {

SL_REGISTER_COMPONENT(SceneLink) {
  reg.field("scene", &SceneLink::scene)
      .field("delaySeconds", &SceneLink::delaySeconds)
      .field("key", &SceneLink::key)
      .field("quitKey", &SceneLink::quitKey)
      .op("open", &SceneLink::open)
      .op("quit", &SceneLink::quit);
}

void SceneLink::onFirstFrame() {
  if (delaySeconds >= 0) startRoutine(openLater());
}

void SceneLink::onFrame() {
  const Input& in = engine().input();
  if (!key.empty() && in.keyDown(keyFromName(key))) open();
  if (quitKey && in.keyDown(Key::Escape)) quit();
}

void SceneLink::open() {
  if (scene.empty()) return;
  if (auto* sound = SoundManager_Script::get()) sound->buttonClickSound();
  go();
}

// The name is checked here too, because openLater() arrives without passing through open().
void SceneLink::go() {
  if (!scene.empty()) engine().loadScene(scene);
}

void SceneLink::quit() {
  if (auto* sound = SoundManager_Script::get()) sound->buttonClickSound();
  engine().quit(0);
}

Routine SceneLink::openLater() {
  co_await waitRealSeconds(delaySeconds);
  go();  // a hand-over, not a press: no click
}

}  // namespace sl::game
