/*
 * Captures one new key or pad button at a time for a riding action and keeps the rows of labels in
 * step. listenKey and listenPad arm a capture through listen, onFrame polls the input until a
 * press is taken or Escape ends it, and stop disarms it. refresh rebuilds the labels and the
 * warning line from the bindings and the capture state, so it has to follow any change to either.
 * While a capture is armed the static ControlBindings::capturing is set, which makes MenuFocus
 * leave the keys alone.
 */
#include "game/frontend/controls_rebind.h"

#include <cctype>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {

SL_REGISTER_COMPONENT(ControlsRebind) {
  reg.field("keyButtons", &ControlsRebind::keyButtons)
      .field("padButtons", &ControlsRebind::padButtons)
      .field("warning", &ControlsRebind::warning)
      .op("listenKey", &ControlsRebind::listenKey)
      .op("listenPad", &ControlsRebind::listenPad)
      .op("restoreDefaults", &ControlsRebind::restoreDefaults);
}

namespace {
constexpr Color kText{0.95f, 0.96f, 0.98f, 1};
constexpr Color kDanger{0.86f, 0.26f, 0.22f, 1};
constexpr Color kAccent{1.00f, 0.55f, 0.12f, 1};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// Searches direct children only, and the first one named "Label" decides, even when it has no
// Text. refresh skips a row whose label comes back null.
Text* labelOf(Button* b) {
  if (!b) return nullptr;
  for (Object* c : b->object().transform().children())
    if (c->name == "Label") return c->getComponent<Text>();
  return nullptr;
}

void click() {
  if (auto* s = SoundManager_Script::get()) s->buttonClickSound();
}
}  // namespace

// The phrases start with a verb because onFrame puts the key's name in front: "R restarts the
// level: press another key (Esc cancels)".
const char* reservedKeyUse(Key key, int action) {
  switch (key) {
    case Key::Escape:
    case Key::P: return "pauses the game";
    case Key::R: return "restarts the level";
    case Key::C: return action == ControlBindings::kRespawn ? nullptr : "respawns at the checkpoint";
    case Key::F3: return "shows the frame rate";
    case Key::F4: return "shows the log";
    case Key::F11: return "switches full screen";
    case Key::F12: return "takes a screenshot";
    default: return nullptr;
  }
}

const char* reservedPadUse(int button, int /*action*/) {
  if (button == GameplayManger::kPadStart) return "pauses the game";
  if (button == GameplayManger::kPadBack) return "restarts the level";
  return nullptr;
}

void ControlsRebind::onEnable() {
  bindings_ = ControlBindings::load(engine().settings());
  refresh();
}

// Without this the static capturing flag would outlive the screen and MenuFocus would go on
// ignoring keys.
void ControlsRebind::onDisable() { stop(); }

void ControlsRebind::listenKey(int action) { listen(action, false); }
void ControlsRebind::listenPad(int action) { listen(action, true); }

void ControlsRebind::listen(int action, bool pad) {
  if (action < 0 || action >= ControlBindings::kActionCount) return;
  click();
  refused_.clear();
  action_ = action;
  pad_ = pad;
  startFrame_ = engine().time().frameCount;
  ControlBindings::capturing = true;
  refresh();
}

// Does nothing when no capture is armed, so captureEndFrame marks only frames in which one really
// ended.
void ControlsRebind::stop() {
  if (action_ < 0) return;
  refused_.clear();
  action_ = -1;
  ControlBindings::capturing = false;
  // The press that ended the capture can still read as down for components that run later in this
  // frame. With the frame stored, keysTaken stays true until the next one, so binding Return does
  // not also press the focused button.
  ControlBindings::captureEndFrame = engine().time().frameCount;
  refresh();
}

void ControlsRebind::restoreDefaults() {
  click();
  stop();
  bindings_ = ControlBindings{};
  bindings_.save(engine().settings());
  // Needed although stop refreshes too: stop drew the old bindings, or returned early when nothing
  // was armed.
  refresh();
}

void ControlsRebind::onFrame() {
  if (action_ < 0 || engine().time().frameCount == startFrame_) return;  // not the press that started it
  const Input& in = engine().input();
  // Tested before either scan, so Escape cancels a pad capture as well and never reaches its case
  // in reservedKeyUse.
  if (in.keyDown(Key::Escape)) {
    stop();
    return;
  }
  auto i = static_cast<std::size_t>(action_);
  if (!pad_) {
    // When several keys go down in one frame the lowest key number is the one taken or refused.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
      if (in.keyDown(static_cast<Key>(k))) {
        if (const char* use = reservedKeyUse(static_cast<Key>(k), action_)) {
          // action_ stays set, so the capture goes on and the old binding is kept.
          refused_ = upper(keyName(static_cast<Key>(k))) + " " + use + ": press another key (Esc cancels)";
          refresh();
          return;
        }
        bindings_.keys[i] = static_cast<Key>(k);
        bindings_.save(engine().settings());
        stop();
        return;
      }
    }
  } else {
    for (int b = 0; b < kMaxGamepadButtons; ++b) {
      if (in.gamepadButtonDown(b)) {
        if (const char* use = reservedPadUse(b, action_)) {
          refused_ = "Pad " + padButtonName(b) + " " + use + ": press another button (Esc cancels)";
          refresh();
          return;
        }
        bindings_.pad[i] = b;
        bindings_.save(engine().settings());
        stop();
        return;
      }
    }
  }
}

void ControlsRebind::refresh() {
  std::string clash;
  for (int a = 0; a < ControlBindings::kActionCount; ++a) {
    auto i = static_cast<std::size_t>(a);
    bool waiting = action_ == a;
    // A list shorter than the actions is allowed; a clash is reported only from a row that has a
    // label.
    if (i < keyButtons.size())
      if (Text* t = labelOf(keyButtons[i].get())) {
        bool twice = bindings_.keyClash(a) >= 0;
        t->setText(waiting && !pad_ ? "PRESS A KEY" : upper(keyName(bindings_.keys[i])));
        t->color = waiting && !pad_ ? kAccent : twice ? kDanger : kText;
        // Only the first clash found is named. With W on GAS and BRAKE, the GAS row writes the
        // text and the BRAKE row just turns red.
        if (twice && clash.empty())
          clash = upper(keyName(bindings_.keys[i])) + " is bound twice: " + ControlBindings::kNames[i] + " and " +
                  ControlBindings::kNames[static_cast<std::size_t>(bindings_.keyClash(a))];
      }
    if (i < padButtons.size())
      if (Text* t = labelOf(padButtons[i].get())) {
        bool twice = bindings_.padClash(a) >= 0;
        t->setText(waiting && pad_ ? "PRESS A BUTTON" : padButtonName(bindings_.pad[i]));
        t->color = waiting && pad_ ? kAccent : twice ? kDanger : kText;
        if (twice && clash.empty())
          clash = "Pad " + padButtonName(bindings_.pad[i]) + " is bound twice: " + ControlBindings::kNames[i] +
                  " and " + ControlBindings::kNames[static_cast<std::size_t>(bindings_.padClash(a))];
      }
  }
  // While waiting, the line holds the refusal or the cancel hint, and a clash shows again once the
  // capture ends.
  if (Text* w = warning.get()) w->setText(action_ >= 0 ? (refused_.empty() ? "Esc cancels" : refused_) : clash);
}

}  // namespace sl::game
