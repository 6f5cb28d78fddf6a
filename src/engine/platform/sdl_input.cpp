/*
 * Folds SDL events into a private picture of the keys, mouse, fingers and gamepad, and merges it
 * into the engine's shared raw input at each sample. Between samples, handle() updates state_, the
 * typed text, the wheel total and the finger maps; sample() then compares state_ with written_ and
 * passes on the differences. Keys, mouse buttons and pad buttons all go through press() and
 * settle(), which keep a tap shorter than one sample interval visible. releaseAll() changes only
 * the private side, so its effect reaches the engine with the next sample().
 */
#include "engine/platform/sdl_input.h"

#include <algorithm>

namespace sl {

Key keyFromSdl(SDL_Keycode k) {
  // The offset arithmetic needs Key::A to Key::Z to be consecutive and in alphabetical order:
  // SDLK_c gives A + 2. The digit and function key ranges below rest on the same rule, so
  // inserting an enumerator inside a run would shift the mapping.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // the phone's back key arrives as AC_BACK
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return Key::Plus;
    default: return Key::None;
  }
}

// Down takes effect at once. An up for a button pressed since the last sample is only noted in
// deferredUp, because clearing state here would hide the press from sample(). Down, up, down
// within one interval ends as held, since the second down cancels the noted release.
template <std::size_t N>
void SdlInput::press(std::array<bool, N>& state, Taps<N>& taps, std::size_t i, bool down) {
  if (i >= N) return;
  if (down) {
    state[i] = true;
    taps.downSinceSample[i] = true;
    taps.deferredUp[i] = false;
  } else if (taps.downSinceSample[i]) {
    taps.deferredUp[i] = true;
  } else {
    state[i] = false;
  }
}

// Runs after sample() has passed the state on: carries out the held-back releases and starts a new
// interval. A key tapped between two samples thus reads true in the first and false in the second.
template <std::size_t N>
void SdlInput::settle(std::array<bool, N>& state, Taps<N>& taps) {
  for (std::size_t i = 0; i < N; ++i) {
    if (taps.deferredUp[i]) state[i] = false;
    taps.deferredUp[i] = taps.downSinceSample[i] = false;
  }
}

bool SdlInput::handle(const SDL_Event& e) {
  const float h = static_cast<float>(height_), k = pixelsPerPoint_;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Key k = keyFromSdl(e.key.keysym.sym);
      if (k != Key::None) press(state_.keys, keyTaps_, static_cast<std::size_t>(k), e.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_TEXTINPUT: typed_ += e.text.text; return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // a finger, already counted as a touch
      // Other buttons map to -1 and press nothing, but their event still moves the pointer below.
      int b = e.button.button == SDL_BUTTON_LEFT     ? 0
              : e.button.button == SDL_BUTTON_RIGHT  ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                     : -1;
      if (b >= 0) press(state_.mouse, mouseTaps_, static_cast<std::size_t>(b), e.type == SDL_MOUSEBUTTONDOWN);
      state_.pointerX = static_cast<float>(e.button.x) * k;
      // SDL's y grows downwards from the top, the engine's upwards from the bottom. With a
      // drawable height of 1440 and 2 pixels per point, a mouse y of 100 becomes 1440 - 200 =
      // 1240.
      state_.pointerY = h - static_cast<float>(e.button.y) * k;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      // Fine wheels and touchpads give fractions of a notch; a flipped wheel reports reversed.
      const float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      wheel_ += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      state_.pointerX = static_cast<float>(e.motion.x) * k;
      state_.pointerY = h - static_cast<float>(e.motion.y) * k;
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      auto idIt = fingerIds_.find(e.tfinger.fingerId);
      // A finger gets its number on its first event and keeps it until sample() drops it; numbers
      // are not reused for later fingers.
      int id = idIt != fingerIds_.end() ? idIt->second : (fingerIds_[e.tfinger.fingerId] = nextFingerId_++);
      Touch t;
      t.id = id;
      // Finger positions arrive as fractions of the window, so they scale by the drawable size
      // without pixelsPerPoint_. At a height of 720, a y of 0.25 becomes 540.
      t.x = e.tfinger.x * static_cast<float>(width_);
      t.y = (1.0f - e.tfinger.y) * static_cast<float>(height_);
      t.phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                         : TouchPhase::Moved;
      auto f = fingers_.find(e.tfinger.fingerId);
      // A finger that went down and moved within one frame still reads as began.
      if (f != fingers_.end() && f->second.phase == TouchPhase::Began && t.phase == TouchPhase::Moved)
        t.phase = TouchPhase::Began;
      fingers_[e.tfinger.fingerId] = t;
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // One pad is used at a time; another one plugged in is left alone while pad_ is open.
      if (!pad_) openFirstGamepad();
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // A removal event carries the joystick's instance id, not its device index, so it is
      // compared with the id of the open pad.
      if (pad_ && e.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_))) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        // The last values of the closed pad would otherwise stay held. The next pad found, if
        // there is one, then takes over.
        state_.gamepad.fill(false);
        state_.stickX = state_.stickY = 0;
        state_.triggerLeft = state_.triggerRight = 0;
        openFirstGamepad();
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (pad_ && e.caxis.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_))) {
        // The axis range is lopsided: -32768 / 32767 falls just below -1, so the result is
        // clamped.
        const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) state_.stickX = v;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) state_.stickY = -v;  // SDL's y points down
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) state_.triggerLeft = std::max(v, 0.0f);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) state_.triggerRight = std::max(v, 0.0f);
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (pad_ && e.cbutton.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) &&
          e.cbutton.button < kMaxGamepadButtons)
        press(state_.gamepad, padTaps_, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    default: return false;
  }
}

void SdlInput::releaseAll() {
  // Pending taps go too, so no held-back release from before the reset is left to carry out.
  keyTaps_ = {};
  mouseTaps_ = {};
  padTaps_ = {};
  state_.keys.fill(false);
  state_.mouse.fill(false);
  state_.gamepad.fill(false);
  state_.stickX = state_.stickY = 0;
  state_.triggerLeft = state_.triggerRight = 0;
  wheel_ = 0;
  // The fingers stay in the map so that sample() can report them once as cancelled before erasing
  // them.
  for (auto& [sdlId, t] : fingers_) t.phase = TouchPhase::Cancelled;
  // Makes the next sample() write every button, stick and trigger even where it equals written_,
  // which also lets go of those another source holds.
  released_ = true;
}

void SdlInput::openFirstGamepad() {
  // Goes on to the next controller when one fails to open, and does nothing if a pad is already
  // open.
  for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
    if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
  // The accelerometer is looked for separately from the pad, so each call tries again until one is
  // open.
  if (!accel_)
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
        accel_ = SDL_SensorOpen(i);
        break;
      }
}

void SdlInput::closeDevices() {
  if (pad_) SDL_GameControllerClose(pad_);
  if (accel_) SDL_SensorClose(accel_);
  pad_ = nullptr;
  accel_ = nullptr;
}

void SdlInput::pollAccelerometer() {
  if (!accel_) return;
  float v[3] = {0, 0, 0};
  // A failed read keeps the previous acceleration.
  if (SDL_SensorGetData(accel_, v, 3) == 0) {
    // SDL gives m/s^2 with the device's axes; the game reads units of g, pointing the other way
    // (a phone lying flat reads (0, 0, -1)).
    state_.acceleration = {-v[0] / SDL_STANDARD_GRAVITY, -v[1] / SDL_STANDARD_GRAVITY, -v[2] / SDL_STANDARD_GRAVITY};
    state_.hasAccelerometer = true;
  }
}

void SdlInput::sample(RawInput& raw, std::int64_t) {
  // Only what changed since the last sample is written: other sources (a script) share the
  // same state and their held keys must survive frames in which the window saw nothing.
  for (std::size_t i = 0; i < state_.keys.size(); ++i)
    if (state_.keys[i] != written_.keys[i] || released_) raw.keys[i] = state_.keys[i];
  for (std::size_t i = 0; i < state_.mouse.size(); ++i)
    if (state_.mouse[i] != written_.mouse[i] || released_) raw.mouse[i] = state_.mouse[i];
  for (std::size_t i = 0; i < state_.gamepad.size(); ++i)
    if (state_.gamepad[i] != written_.gamepad[i] || released_) raw.gamepad[i] = state_.gamepad[i];
  // The two stick axes are written as a pair, so a change in one also overwrites the other in raw;
  // the triggers work the same way.
  if (state_.stickX != written_.stickX || state_.stickY != written_.stickY || released_) {
    raw.stickX = state_.stickX;
    raw.stickY = state_.stickY;
  }
  if (state_.triggerLeft != written_.triggerLeft || state_.triggerRight != written_.triggerRight || released_) {
    raw.triggerLeft = state_.triggerLeft;
    raw.triggerRight = state_.triggerRight;
  }
  // The pointer ignores released_, as losing focus does not move it.
  if (state_.pointerX != written_.pointerX || state_.pointerY != written_.pointerY) {
    raw.pointerX = state_.pointerX;
    raw.pointerY = state_.pointerY;
  }
  // Text and wheel are added to what other sources put there, then cleared so that each event
  // counts once.
  raw.text += typed_;
  typed_.clear();
  raw.wheel += wheel_;
  wheel_ = 0;
  // Must come before settle(): written_ has to hold the pressed value just passed on, so that the
  // release settle() makes counts as a change in the next sample.
  written_ = state_;
  settle(state_.keys, keyTaps_);
  settle(state_.mouse, mouseTaps_);
  settle(state_.gamepad, padTaps_);
  raw.screenWidth = width_;
  raw.screenHeight = height_;
  raw.orientation = ScreenOrientation::LandscapeLeft;  // a desktop window reads as landscape
  if (state_.hasAccelerometer) {
    raw.acceleration = state_.acceleration;
    raw.hasAccelerometer = true;
  }
  // Fingers: replace the ones this source wrote last time, keep any others.
  std::erase_if(raw.touches, [&](const Touch& t) { return ownedTouchIds_.count(t.id) > 0; });
  // Ids written now are remembered even for fingers that have ended, so the next sample removes
  // those touches from raw.
  ownedTouchIds_.clear();
  for (auto& [sdlId, t] : fingers_) {
    raw.touches.push_back(t);
    ownedTouchIds_.insert(t.id);
  }
  // Ended and cancelled fingers are dropped only after being pushed above, so each is reported
  // once. The rest become stationary until a new event: a finger put down and held still reads as
  // began, then stationary.
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Cancelled) {
      fingerIds_.erase(it->first);
      it = fingers_.erase(it);
    } else {
      it->second.phase = TouchPhase::Stationary;
      ++it;
    }
  }
  released_ = false;
}

}  // namespace sl
