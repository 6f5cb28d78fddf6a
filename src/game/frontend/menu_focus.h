#pragma once
// Keyboard and gamepad focus for the menus: arrows, WASD, the d-pad and the left stick move a ring between the buttons
// and sliders a pointer could reach right now (so a dialog's scrim keeps focus inside the
// dialog), Enter, Space and pad A press, left and right move a focused slider. A mouse move
// hides the ring until the next key.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class MenuFocus : public Component {
 public:
  // The ring: a widget under a canvas drawn above the menus, anchored bottom-left, whose
  // children draw the frame; it is moved and sized over the focused widget.
  Ref<Object> ring;
  float padding = 6;  // canvas units between the widget's edge and the ring

  Component* focused() const { return focused_.get(); }
  bool ringVisible() const;

  // Puts the focus on a widget (a screen's main choice as it opens).
  void focus(Component* c) {
    if (c) focused_ = c->ref();
  }

  // What the keys do; public for tests and for scripted menus.
  void move(int dx, int dy);
  void activate();

  void onEnable() override;
  void onFrame() override;
  void onLateFrame() override;

 private:
  std::vector<Component*> candidates() const;
  bool reachable(Component* c) const;
  void place();

  Ref<Component> focused_;
  bool keyboardMode_ = false;
  float lastPointerX_ = -1, lastPointerY_ = -1;
  int lastH_ = 0, lastV_ = 0;
};

}  // namespace sl::game
