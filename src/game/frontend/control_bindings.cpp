#include "game/frontend/control_bindings.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/settings/settings.h"
#include "game/frontend/controls_rebind.h"
#include "game/riding/motorcycle_controller.h"

namespace sl::game {

int ControlBindings::keyClash(int a) const {
  for (int b = 0; b < kActionCount; ++b)
    if (b != a && keys[static_cast<std::size_t>(b)] == keys[static_cast<std::size_t>(a)]) return b;
  return -1;
}

int ControlBindings::padClash(int a) const {
  for (int b = 0; b < kActionCount; ++b)
    if (b != a && pad[static_cast<std::size_t>(b)] == pad[static_cast<std::size_t>(a)]) return b;
  return -1;
}

ControlBindings ControlBindings::load(const Settings& s) {
  ControlBindings b;
  for (int a = 0; a < kActionCount; ++a) {
    auto i = static_cast<std::size_t>(a);
    Key k = keyFromName(s.getString(keyKey(a), std::string(keyName(kCanonicalKeys[i]))));
    // A damaged entry, or one on a key the game keeps for itself, keeps the default.
    if (k != Key::None && !reservedKeyUse(k, a)) b.keys[i] = k;
    int p = s.getInt(padKey(a), kCanonicalPad[i]);
    if (p >= 0 && p < kMaxGamepadButtons && !reservedPadUse(p, a)) b.pad[i] = p;
  }
  return b;
}

void ControlBindings::save(Settings& s) const {
  for (int a = 0; a < kActionCount; ++a) {
    auto i = static_cast<std::size_t>(a);
    s.setString(keyKey(a), std::string(keyName(keys[i])));
    s.setInt(padKey(a), pad[i]);
  }
}

namespace {

// The raw state persists between frames and most sources write only what changed, so this
// source keeps its own copy of the physical state: a value that differs from what it wrote
// itself was changed by another source. When it runs before a source that changes a key in
// the same frame, that key reaches the bike one frame late, which is not felt.
class RemapSource : public InputSource {
 public:
  explicit RemapSource(Engine& e) : engine_(e) {}

  // Asked every frame: the bike found last time answers while it is still out, and only when it
  // has gone or been hidden is the engine asked again.
  bool bikeOut() {
    Motorcycle_Controller* b = bike_.get();
    if (b && !b->destroyed() && !b->object().destroyed() && b->object().activeInHierarchy()) return true;
    b = engine_.findComponent<Motorcycle_Controller>();
    bike_ = b ? b->refAs<Motorcycle_Controller>() : Ref<Motorcycle_Controller>();
    return b != nullptr;
  }

  void sample(RawInput& raw, std::int64_t frame) override {
    for (std::size_t k = 0; k < raw.keys.size(); ++k)
      if (raw.keys[k] != written_.keys[k]) physical_.keys[k] = raw.keys[k];
    for (std::size_t b = 0; b < raw.gamepad.size(); ++b)
      if (raw.gamepad[b] != written_.gamepad[b]) physical_.gamepad[b] = raw.gamepad[b];
    if (frame % 30 == 0 || !loaded_) {
      bindings_ = ControlBindings::load(engine_.settings());
      loaded_ = true;
    }
    bool riding = bikeOut();
    raw.keys = physical_.keys;
    raw.gamepad = physical_.gamepad;
    if (riding && !bindings_.isDefault()) {
      // The bike's own keys and the WASD copies of the arrows stand for nothing now; the bound
      // keys and buttons drive the canonical ones.
      for (Key k : ControlBindings::kCanonicalKeys) raw.keys[static_cast<std::size_t>(k)] = false;
      for (Key k : {Key::W, Key::A, Key::S, Key::D}) raw.keys[static_cast<std::size_t>(k)] = false;
      for (int b : ControlBindings::kCanonicalPad) raw.gamepad[static_cast<std::size_t>(b)] = false;
      for (std::size_t a = 0; a < ControlBindings::kActionCount; ++a) {
        auto ck = static_cast<std::size_t>(ControlBindings::kCanonicalKeys[a]);
        raw.keys[ck] = raw.keys[ck] || physical_.keys[static_cast<std::size_t>(bindings_.keys[a])];
        auto cp = static_cast<std::size_t>(ControlBindings::kCanonicalPad[a]);
        raw.gamepad[cp] = raw.gamepad[cp] || physical_.gamepad[static_cast<std::size_t>(bindings_.pad[a])];
      }
    }
    written_.keys = raw.keys;
    written_.gamepad = raw.gamepad;
  }

 private:
  Engine& engine_;
  Ref<Motorcycle_Controller> bike_;
  RawInput physical_, written_;
  ControlBindings bindings_;
  bool loaded_ = false;
};

}  // namespace

void installControlBindings(Engine& engine) { engine.input().addSource(std::make_shared<RemapSource>(engine)); }

std::string padButtonName(int b) {
  static const char* names[] = {"A",       "B",  "X",  "Y",        "BACK",       "GUIDE",      "START",      "L-STICK",
                                "R-STICK", "LB", "RB", "D-PAD UP", "D-PAD DOWN", "D-PAD LEFT", "D-PAD RIGHT"};
  if (b >= 0 && b < static_cast<int>(std::size(names))) return names[b];
  return "BUTTON " + std::to_string(b);
}

}  // namespace sl::game
