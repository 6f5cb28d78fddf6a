/*
 * Turns the raw state that sources write into the per-frame view gameplay reads. beginFrame lets
 * the sources update next_, shifts cur_ into prev_ and next_ into cur_, and then derives the touch
 * list; "went down" and "went up" compare cur_ with prev_. Because next_ carries over, a key stays
 * held until something clears it. Key names and axis names are resolved here too, the axes from
 * keys, d-pad and stick together.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sl {

namespace {
// Indexed by the Key value, so the order must match the enum. The assert below catches a wrong
// count, but not two swapped names.
constexpr std::string_view kKeyNames[] = {
    "None", "A",     "B",      "C",      "D",         "E",   "F",         "G",          "H",        "I",
    "J",    "K",     "L",      "M",      "N",         "O",   "P",         "Q",          "R",        "S",
    "T",    "U",     "V",      "W",      "X",         "Y",   "Z",         "0",          "1",        "2",
    "3",    "4",     "5",      "6",      "7",         "8",   "9",         "Left",       "Right",    "Up",
    "Down", "Space", "Return", "Escape", "Backspace", "Tab", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl",
    "F1",   "F2",    "F3",     "F4",     "F5",        "F6",  "F7",        "F8",         "F9",       "F10",
    "F11",  "F12",   "Delete", "Minus",  "Plus"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold for bytes above
           // 127; hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

// The search starts at 1 to pass over "None"; the two aliases are tried once the table has no
// match.
Key keyFromName(std::string_view name) {
  for (std::size_t i = 1; i < std::size(kKeyNames); ++i)
    if (iequal(kKeyNames[i], name)) return static_cast<Key>(i);
  if (iequal(name, "Enter")) return Key::Return;
  if (iequal(name, "Esc")) return Key::Escape;
  return Key::None;
}

std::string_view keyName(Key k) {
  auto i = static_cast<std::size_t>(k);
  return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

Input::Input() = default;
Input::~Input() = default;

void Input::addSource(std::shared_ptr<InputSource> s) { sources_.push_back(std::move(s)); }

void Input::beginFrame(std::int64_t frame) {
  for (auto& s : sources_) s->sample(next_, frame);
  // prev_ must take cur_ before next_ overwrites it, or no edge would ever show.
  prev_ = cur_;
  cur_ = next_;
  next_.text.clear();  // typed once, read in one frame
  next_.wheel = 0;     // turned once, like typing
  deriveTouches();
}

void Input::deriveTouches() {
  std::vector<Touch> out;
  // The mouse acts as touch 0 on the desktop.
  bool down = cur_.mouse[0], was = prev_.mouse[0];
  if (down || was) {
    Touch t;
    t.id = 0;
    t.x = cur_.pointerX;
    t.y = cur_.pointerY;
    if (down && !was)
      t.phase = TouchPhase::Began;
    else if (!down)
      t.phase = TouchPhase::Ended;
    else
      t.phase = (cur_.pointerX != prev_.pointerX || cur_.pointerY != prev_.pointerY) ? TouchPhase::Moved
                                                                                     : TouchPhase::Stationary;
    out.push_back(t);
  }
  for (const Touch& t : cur_.touches) out.push_back(t);
  touches_ = std::move(out);
}

float deadZoned(float v, float deadZone) {
  if (!std::isfinite(v)) return 0;
  // The 0.95 cap keeps the divisor below at 0.05 or more. With a zone of 0.2, -0.6 gives (0.6 -
  // 0.2) / 0.8 = 0.5, returned as -0.5.
  const float dz = std::clamp(deadZone, 0.0f, 0.95f);
  const float a = std::min(std::abs(v), 1.0f);
  if (a <= dz) return 0;
  const float share = (a - dz) / (1.0f - dz);
  return v < 0 ? -share : share;
}

float Input::axisRaw(std::string_view name, bool withStick) const {
  float v = 0;
  const float sx = withStick ? cur_.stickX : 0, sy = withStick ? cur_.stickY : 0;
  // Keys, the pad's d-pad and its left stick all drive the same axes, so a pad rides and
  // steers menus like the arrows do; pressing both ways at once reads 0.
  if (name == "Horizontal") {
    if (key(Key::Right) || key(Key::D) || gamepadButton(kPadDpadRight) || sx >= kStickPress) v += 1;
    if (key(Key::Left) || key(Key::A) || gamepadButton(kPadDpadLeft) || sx <= -kStickPress) v -= 1;
  } else if (name == "Vertical") {
    if (key(Key::Up) || key(Key::W) || gamepadButton(kPadDpadUp) || sy >= kStickPress) v += 1;
    if (key(Key::Down) || key(Key::S) || gamepadButton(kPadDpadDown) || sy <= -kStickPress) v -= 1;
  }
  return v;
}

// Clears next_ only: the current frame still reads keys as held, and the next beginFrame makes
// them show as going up.
void Input::releaseAll() {
  next_.keys.fill(false);
  next_.gamepad.fill(false);
  next_.mouse.fill(false);
  next_.stickX = next_.stickY = 0;
  next_.triggerLeft = next_.triggerRight = 0;
  next_.touches.clear();
  next_.wheel = 0;
  ++releases_;
}

}  // namespace sl
