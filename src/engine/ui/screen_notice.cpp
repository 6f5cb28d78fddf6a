/*
 * Shows one-off messages to the player on a plate that pops in, holds and fades. post() only
 * records the topic and the words; the next frameStep() builds the plate through show(), and later
 * steps age it, fade it through apply() and destroy it at the end. The canvas is kept across scene
 * loads, while the plate is rebuilt for each notice.
 */
#include "engine/ui/screen_notice.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace sl {

namespace {

constexpr Color kPlate{0.16f, 0.05f, 0.04f, 0.9f};
constexpr Color kTitle{1.0f, 0.78f, 0.25f, 1};
constexpr Color kWords{0.96f, 0.96f, 0.98f, 1};

RectTransform* place(Object& o, Vec3 anchorMin, Vec3 anchorMax, Vec3 pivot, Vec3 size, Vec3 pos) {
  auto* rt = o.addComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->size = size;
  o.transform().setLocalPosition(pos);
  return rt;
}

Text* label(Engine& e, Object* parent, const char* name, Vec3 anchorMin, Vec3 anchorMax, const std::string& s, int size,
            bool bold) {
  Object* o = e.createObject(name, parent);
  place(*o, anchorMin, anchorMax, {0.5f, 0.5f, 0}, {-32, 0, 0}, {});
  Text* t = o->addComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->bold = bold;
  return t;
}

}  // namespace

std::string saveTroubleWords(const std::string& reason) {
  return reason + " Play goes on, but nothing from this session will be kept.";
}

bool ScreenNotice::post(const std::string& topic, const std::string& title, const std::string& words) {
  // insert() reports false for a topic already in the set, so the check and the marking are one
  // step.
  if (!told_.insert(topic).second) return false;
  pendingTitle_ = title;
  pendingWords_ = words;
  pending_ = true;
  return true;
}

void ScreenNotice::show(const std::string& title, const std::string& words) {
  if (!root_.get()) {
    Object* root = engine_.createObject("ScreenNotice");
    Canvas* canvas = root->addComponent<Canvas>();
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortOrder = 20000;  // over the house ads' canvas too
    root->keepAcrossLoads();
    root_ = root->ref();
  }
  // One plate at a time: a new notice takes the place of one still holding or fading.
  if (Object* old = plate_.get()) old->destroy();
  Object* plate = engine_.createObject("Notice", root_.get());
  // Along the bottom edge: the top holds the score, the countdown and the menus' XP.
  place(*plate, {0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, {980, 84, 0}, {0, 10, 0});
  Panel* p = plate->addComponent<Panel>();
  p->color = kPlate;
  p->raycastTarget = false;
  label(engine_, plate, "Title", {0, 0.55f, 0}, {1, 1, 0}, title, 24, true);
  label(engine_, plate, "Words", {0, 0, 0}, {1, 0.55f, 0}, words, 19, false);
  plate_ = plate->ref();
  age_ = 0;
  apply(1);
}

void ScreenNotice::frameStep(float realDeltaTime) {
  if (pending_) {
    pending_ = false;
    show(pendingTitle_, pendingWords_);
    // The frame that builds the plate adds nothing to its age, so the hold starts counting with
    // the next step.
    return;
  }
  Object* plate = plate_.get();
  if (!plate) return;
  age_ += std::max(0.0f, realDeltaTime);
  if (age_ >= kHoldSeconds + kFadeSeconds) {
    plate->destroy();
    plate_.reset();
    return;
  }
  // At age 8.25 the factor is 1 - 0.25 / 1 = 0.75, and apply() gives the plate an alpha of 0.9 *
  // 0.75 = 0.675.
  apply(age_ <= kHoldSeconds ? 1.0f : 1.0f - (age_ - kHoldSeconds) / kFadeSeconds);
}

bool ScreenNotice::showing() const { return pending_ || plate_.get() != nullptr; }

Object* ScreenNotice::plate() const { return plate_.get(); }

// Scales the constant colours, not the current ones, so calling it every frame does not compound
// the fade.
void ScreenNotice::apply(float alpha) {
  Object* plate = plate_.get();
  if (!plate) return;
  if (Panel* p = plate->getComponent<Panel>()) p->color = {kPlate.r, kPlate.g, kPlate.b, kPlate.a * alpha};
  for (Object* child : plate->transform().children())
    if (Text* t = child->getComponent<Text>()) {
      // The name must match the one show() gives the title label, or the title takes the colour of
      // the words.
      const Color base = child->name == "Title" ? kTitle : kWords;
      t->color = {base.r, base.g, base.b, base.a * alpha};
    }
}

}  // namespace sl
