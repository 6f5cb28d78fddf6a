#pragma once
// The riding actions' keys and pad buttons, as the player set them on the controls screen,
// kept in the settings store. While a bike is in the scene, a remapping input source turns
// the bound keys and buttons into the arrows and d-pad the bike reads; with the defaults it
// changes nothing (WASD and the stick keep working as before).
#include <array>
#include <string>

#include "engine/input/input.h"

namespace sl {
class Engine;
class Settings;
}  // namespace sl

namespace sl::game {

struct ControlBindings {
  enum Action { kGas, kBrake, kLeanBack, kLeanForward, kRespawn, kActionCount };
  static constexpr std::array<const char*, kActionCount> kNames = {"GAS", "BRAKE", "LEAN BACK", "LEAN FORWARD",
                                                                   "RESPAWN"};
  // What the bike reads for each action: the arrows (and C), the d-pad (and Y).
  static constexpr std::array<Key, kActionCount> kCanonicalKeys = {Key::Up, Key::Down, Key::Left, Key::Right, Key::C};
  static constexpr std::array<int, kActionCount> kCanonicalPad = {11, 12, 13, 14, 3};

  std::array<Key, kActionCount> keys = kCanonicalKeys;
  std::array<int, kActionCount> pad = kCanonicalPad;

  bool isDefault() const { return keys == kCanonicalKeys && pad == kCanonicalPad; }
  // Another action on the same key (or pad button) as action a, or -1.
  int keyClash(int a) const;
  int padClash(int a) const;

  // Settings keys: "bindKey0".."bindKey4" (key names), "bindPad0".."bindPad4" (button numbers).
  static ControlBindings load(const Settings& s);
  void save(Settings& s) const;
  static std::string keyKey(int a) { return "bindKey" + std::to_string(a); }
  static std::string padKey(int a) { return "bindPad" + std::to_string(a); }

  // Set while the controls screen waits for a key, and the frame its capture ended: the menus
  // leave keys alone then.
  static inline bool capturing = false;
  static inline long long captureEndFrame = -1;
  static bool keysTaken(long long frame) { return capturing || captureEndFrame == frame; }
};

// Adds the remapping source to the engine's input, once per engine; sources added after it
// are still seen within a frame (see the .cpp).
void installControlBindings(Engine& engine);

// "A", "D-PAD UP", "LB"... in the game-controller layout.
std::string padButtonName(int button);

}  // namespace sl::game
