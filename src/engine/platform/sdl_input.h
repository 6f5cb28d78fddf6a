#pragma once
// The window's input source: SDL events folded into raw input state (private to the engine).
#include <SDL2/SDL.h>

#include <array>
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
  bool handle(const SDL_Event& e);
  // Drawable size in pixels, and how many pixels one window coordinate spans (above 1 on
  // high-density screens, where SDL reports the mouse in window coordinates).
  void setScreen(int w, int h, float pixelsPerPoint) {
    width_ = w;
    height_ = h;
    pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f;
  }
  // Everything released (focus lost): keys, buttons, fingers.
  void releaseAll();
  void openFirstGamepad();
  void closeDevices();
  void pollAccelerometer();

  void sample(RawInput& raw, std::int64_t frame) override;

 private:
  RawInput state_;
  RawInput written_;   // what the last sample wrote
  std::string typed_;  // text events since the last sample
  float wheel_ = 0;    // wheel notches since the last sample
  // A press and its release inside one frame (a quick tap, xdotool's click) would cancel out;
  // the release is held back to the next frame so the press is seen.
  template <std::size_t N>
  struct Taps {
    std::array<bool, N> downSinceSample{}, deferredUp{};
  };
  Taps<static_cast<std::size_t>(Key::Count)> keyTaps_;
  Taps<kMaxMouseButtons> mouseTaps_;
  Taps<kMaxGamepadButtons> padTaps_;
  template <std::size_t N>
  static void press(std::array<bool, N>& state, Taps<N>& taps, std::size_t i, bool down);
  template <std::size_t N>
  static void settle(std::array<bool, N>& state, Taps<N>& taps);
  std::set<int> ownedTouchIds_;
  std::map<SDL_FingerID, Touch> fingers_;
  int nextFingerId_ = 1;  // 0 is the mouse
  std::map<SDL_FingerID, int> fingerIds_;
  int width_ = 1280, height_ = 720;
  float pixelsPerPoint_ = 1.0f;
  SDL_GameController* pad_ = nullptr;
  SDL_Sensor* accel_ = nullptr;
  bool released_ = false;
};

}  // namespace sl
