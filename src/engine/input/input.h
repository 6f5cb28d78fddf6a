#pragma once
// Input as gameplay sees it, sampled once per frame. Sources (the window, a script) feed it
// raw state; "went down" and "went up" come from comparing with the previous frame.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace sl {

enum class Key : std::uint8_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Left,
  Right,
  Up,
  Down,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Delete,
  Minus,
  Plus,  // = and + share a key on most layouts, and the keypad's +
  Count
};
// "Right", "a", "Space", "Escape"... (letter case ignored); Key::None when unknown.
Key keyFromName(std::string_view name);
std::string_view keyName(Key k);

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;  // pixels, origin bottom-left as on the screen canvas
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

constexpr int kMaxGamepadButtons = 20;
// The first pad's d-pad, as SDL's game-controller layout numbers it.
constexpr int kPadDpadUp = 11, kPadDpadDown = 12, kPadDpadLeft = 13, kPadDpadRight = 14;
// How far a stick must lean to count as a press on a named axis.
constexpr float kStickPress = 0.5f;
// The bike's analogue reading: the share of a stick's or trigger's travel past its dead zone,
// 0 inside it and 1 at the end, sign kept (so a worn stick resting off centre reads nothing).
float deadZoned(float v, float deadZone);
// Triggers rest at 0 but seldom read exactly 0 on a real pad.
constexpr float kTriggerRest = 0.05f;
constexpr int kMaxMouseButtons = 3;

// The raw state a source writes each frame.
struct RawInput {
  std::array<bool, static_cast<std::size_t>(Key::Count)> keys{};
  std::array<bool, kMaxGamepadButtons> gamepad{};
  std::array<bool, kMaxMouseButtons> mouse{};
  float stickX = 0, stickY = 0;             // the first pad's left stick, -1..1, +y up
  float triggerLeft = 0, triggerRight = 0;  // the first pad's triggers, 0 (rest) to 1
  float pointerX = 0, pointerY = 0;         // pixels, origin bottom-left
  std::vector<Touch> touches;               // fingers (the mouse is added as touch 0 by the Input)
  Vec3 acceleration{0, 0, 0};
  bool hasAccelerometer = false;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  int screenWidth = 1280, screenHeight = 720;
  float wheel = 0;    // mouse wheel notches this frame, + away from the player (up); fractions on fine wheels
  bool quit = false;  // the source asks the game to end (a script's last line)
  std::string text;   // typed since the last frame (UTF-8, as the keyboard layout made it)
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Updates raw for the given frame.
  virtual void sample(RawInput& raw, std::int64_t frame) = 0;
};

class Input {
 public:
  Input();
  ~Input();
  // Adds a source; sources are sampled in order, each seeing what the earlier wrote.
  void addSource(std::shared_ptr<InputSource> s);
  // Called by the engine at the start of every frame.
  void beginFrame(std::int64_t frame);
  // Direct access for tests and for sources pushed from outside the frame.
  RawInput& raw() { return next_; }
  // The state this frame's reads see; a replay writes it before each physics step.
  RawInput& current() { return cur_; }

  bool key(Key k) const { return cur_.keys[idx(k)]; }
  bool keyDown(Key k) const { return cur_.keys[idx(k)] && !prev_.keys[idx(k)]; }
  bool keyUp(Key k) const { return !cur_.keys[idx(k)] && prev_.keys[idx(k)]; }
  // "Horizontal" (left/right, a/d) and "Vertical" (down/up, s/w): -1, 0 or +1. The pad's d-pad
  // counts, and its stick past half way unless withStick is false (a reader of the stick's
  // own amount).
  float axisRaw(std::string_view name, bool withStick = true) const;
  float stickX() const { return cur_.stickX; }
  float stickY() const { return cur_.stickY; }
  float triggerLeft() const { return cur_.triggerLeft; }
  float triggerRight() const { return cur_.triggerRight; }
  bool gamepadButton(int b) const { return b >= 0 && b < kMaxGamepadButtons && cur_.gamepad[b]; }
  bool gamepadButtonDown(int b) const {
    return b >= 0 && b < kMaxGamepadButtons && cur_.gamepad[b] && !prev_.gamepad[b];
  }
  bool gamepadButtonUp(int b) const { return b >= 0 && b < kMaxGamepadButtons && !cur_.gamepad[b] && prev_.gamepad[b]; }
  bool mouseButton(int b) const { return b >= 0 && b < kMaxMouseButtons && cur_.mouse[b]; }
  bool mouseButtonDown(int b) const { return b >= 0 && b < kMaxMouseButtons && cur_.mouse[b] && !prev_.mouse[b]; }
  bool mouseButtonUp(int b) const { return b >= 0 && b < kMaxMouseButtons && !cur_.mouse[b] && prev_.mouse[b]; }
  Vec3 pointer() const { return {cur_.pointerX, cur_.pointerY, 0}; }
  // Wheel notches turned since the last frame (+ away from the player); 0 when it was still.
  float wheel() const { return cur_.wheel; }
  // Fingers plus the mouse as touch 0, with phases derived between frames.
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  Vec3 acceleration() const { return cur_.acceleration; }
  bool hasAccelerometer() const { return cur_.hasAccelerometer; }
  ScreenOrientation orientation() const { return cur_.orientation; }
  int screenWidth() const { return cur_.screenWidth; }
  int screenHeight() const { return cur_.screenHeight; }
  bool quitRequested() const { return cur_.quit; }
  // What was typed for this frame: text boxes read it, the game reads keys.
  const std::string& text() const { return cur_.text; }
  // Releases everything held (focus loss).
  void releaseAll();
  // How many times everything was released: a change means the window lost its focus.
  std::uint64_t releases() const { return releases_; }

 private:
  static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
  void deriveTouches();
  std::vector<std::shared_ptr<InputSource>> sources_;
  RawInput next_, cur_, prev_;
  std::vector<Touch> touches_;
  bool prevMouseTouch_ = false;
  std::uint64_t releases_ = 0;
};

}  // namespace sl
