#pragma once
// The window's input source: SDL events folded into raw input state (private to the engine).
#include <SDL2/SDL.h>

#include <map>
#include <set>
#include <vector>

#include "engine/input/input.h"

namespace sl {

// SDL key code to the engine's key; Key::None for keys the game has no name for.
Key keyFromSdl(SDL_Keycode k);

class SdlInput : public InputSource {
 public:
  // Folds one event into the state; returns true if it was an input event.
  bool handle(const SDL_Event& e, int windowHeight);
  void setScreen(int w, int h) {
    width_ = w;
    height_ = h;
  }
  // Everything released (focus lost): keys, buttons, fingers.
  void releaseAll();
  void openFirstGamepad();
  void closeDevices();
  void pollAccelerometer();
  void rumble(float strength, int ms);

  void sample(RawInput& raw, std::int64_t frame) override;

 private:
  RawInput state_;
  RawInput written_;  // what the last sample wrote
  std::set<int> ownedTouchIds_;
  std::map<SDL_FingerID, Touch> fingers_;
  int nextFingerId_ = 1;  // 0 is the mouse
  std::map<SDL_FingerID, int> fingerIds_;
  int width_ = 1280, height_ = 720;
  SDL_GameController* pad_ = nullptr;
  SDL_Sensor* accel_ = nullptr;
  bool released_ = false;
};

}  // namespace sl
