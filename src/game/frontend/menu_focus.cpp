#include "game/frontend/menu_focus.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/frontend/control_bindings.h"

namespace sl::game {

SL_REGISTER_COMPONENT(MenuFocus) { reg.field("ring", &MenuFocus::ring).field("padding", &MenuFocus::padding); }

namespace {
// Pad buttons in the game-controller layout.
constexpr int kPadA = 0;

bool isUnder(const Object* o, const Object* root) {
  for (; o; o = o->transform().parent())
    if (o == root) return true;
  return false;
}
}  // namespace

bool MenuFocus::ringVisible() const {
  Object* r = ring.get();
  return r && r->activeSelf();
}

bool MenuFocus::reachable(Component* c) const {
  auto& ui = engine().system<UiSystem>();
  UiRect rc = ui.rectOf(c->object());
  if (rc.w <= 0 || rc.h <= 0) return false;
  UiHit hit = ui.hitTest(rc.x + rc.w * 0.5f, rc.y + rc.h * 0.5f);
  return hit.widget == c;
}

std::vector<Component*> MenuFocus::candidates() const {
  std::vector<Component*> out;
  const Object* ringRoot = ring.get();
  std::function<void(Object*)> walk = [&](Object* o) {
    if (!o->activeSelf() || o->destroyed()) return;
    if (ringRoot && isUnder(o, ringRoot)) return;
    if (auto* b = o->getComponent<Button>(); b && b->enabled() && b->interactable && reachable(b)) out.push_back(b);
    if (auto* s = o->getComponent<Slider>(); s && s->enabled() && s->interactable && reachable(s)) out.push_back(s);
    for (Object* ch : o->transform().children()) walk(ch);
  };
  for (Object* r : engine().roots()) walk(r);
  return out;
}

void MenuFocus::move(int dx, int dy) {
  auto list = candidates();
  if (list.empty()) {
    focused_ = {};
    return;
  }
  Component* cur = focused_.get();
  bool curOk = cur && std::find(list.begin(), list.end(), cur) != list.end();
  if (!curOk || (dx == 0 && dy == 0)) {
    if (!curOk) focused_ = list.front()->ref();
    return;
  }
  auto& ui = engine().system<UiSystem>();
  UiRect a = ui.rectOf(cur->object());
  float ax = a.x + a.w * 0.5f, ay = a.y + a.h * 0.5f;
  Component* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Component* c : list) {
    if (c == cur) continue;
    UiRect b = ui.rectOf(c->object());
    float vx = b.x + b.w * 0.5f - ax, vy = b.y + b.h * 0.5f - ay;
    float along = vx * static_cast<float>(dx) + vy * static_cast<float>(dy);  // screen y grows upwards
    if (along <= 1.0f) continue;
    float across = std::fabs(dx != 0 ? vy : vx);
    // Sideways: widgets in the same row first, then those within 45 degrees. Up and down: the nearest row (rows closer
    // than a third of a button count as one), and in it the best aligned.
    float score;
    if (dx != 0) {
      bool sameRow = b.y < a.y + a.h && a.y < b.y + b.h;
      // Off the row, only what lies more sideways than up or down counts as "beside".
      if (!sameRow && along < across) continue;
      score = along + 0.3f * across + (sameRow ? 0.0f : 100000.0f);
    } else {
      float row = std::round(along / (a.h * 0.33f + 1.0f));
      score = row * 100000.0f + across;
    }
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  if (best) focused_ = best->ref();
}

void MenuFocus::activate() {
  Component* c = focused_.get();
  if (!c) return;
  if (auto* b = dynamic_cast<Button*>(c)) b->click();
}

void MenuFocus::onEnable() {
  // An arrow already held as the focus comes on (the rider leaning as a dialog opens) is no
  // move: only a key that changes from now on moves the ring.
  const Input& in = engine().input();
  lastH_ = static_cast<int>(in.axisRaw("Horizontal"));
  lastV_ = static_cast<int>(in.axisRaw("Vertical"));
}

void MenuFocus::onFrame() {
  const Input& in = engine().input();
  if (ControlBindings::keysTaken(engine().time().frameCount)) return;
  Vec3 p = in.pointer();
  if (lastPointerX_ >= 0 && (p.x != lastPointerX_ || p.y != lastPointerY_)) keyboardMode_ = false;
  lastPointerX_ = p.x;
  lastPointerY_ = p.y;

  // The named axes carry the arrows, WASD, the d-pad and the left stick: a move is the
  // moment one leaves the middle.
  int h = static_cast<int>(in.axisRaw("Horizontal")), v = static_cast<int>(in.axisRaw("Vertical"));
  int dx = h != lastH_ ? h : 0, dy = v != lastV_ ? v : 0;
  lastH_ = h;
  lastV_ = v;
  bool press = in.keyDown(Key::Return) || in.keyDown(Key::Space) || in.gamepadButtonDown(kPadA);
  if (dx == 0 && dy == 0 && !press) return;

  bool wasKeyboard = keyboardMode_;
  keyboardMode_ = true;
  auto list = candidates();
  Component* cur = focused_.get();
  bool curOk = cur && std::find(list.begin(), list.end(), cur) != list.end();
  if (!wasKeyboard || !curOk) {
    // The first key shows where the focus is; it does not act yet.
    focused_ = curOk ? cur->ref() : (list.empty() ? Ref<Component>() : list.front()->ref());
    return;
  }
  if (auto* s = dynamic_cast<Slider*>(focused_.get()); s && dx != 0 && dy == 0) {
    s->setValue(s->value() + 0.1f * static_cast<float>(dx) * (s->maxValue - s->minValue));
    return;
  }
  if (dx != 0 || dy != 0) move(dx, dy);
  if (press) activate();
}

void MenuFocus::onLateFrame() { place(); }

void MenuFocus::place() {
  Object* r = ring.get();
  if (!r) return;
  Component* c = focused_.get();
  if (keyboardMode_ && (!c || !c->object().activeInHierarchy() || !reachable(c))) {
    // The screen changed under the focus: it moves to the new screen's first widget.
    auto list = candidates();
    focused_ = list.empty() ? Ref<Component>() : list.front()->ref();
    c = focused_.get();
  }
  if (!keyboardMode_ || !c) {
    r->setActive(false);
    return;
  }
  auto& ui = engine().system<UiSystem>();
  r->setActive(true);
  float k = ui.scaleOf(*r);
  if (k <= 0) k = 1;
  UiRect rc = ui.rectOf(c->object());
  r->transform().setLocalPosition({rc.x / k - padding, rc.y / k - padding, 0});
  if (auto* rt = r->getComponent<RectTransform>()) rt->size = {rc.w / k + 2 * padding, rc.h / k + 2 * padding, 0};
}

}  // namespace sl::game
