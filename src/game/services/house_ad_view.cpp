/*
 * Keeps the widgets on screen in step with the list of surfaces it is handed. present compares
 * that list with the panels it already holds, destroys those no longer wanted and builds those
 * that are new, so an unchanged ad keeps its objects between calls. Data flows one way, from
 * surfaces to widgets, except for the close button, which calls back into HouseAdService; the
 * panel itself goes at the next present without that ad.
 */
#include "game/services/house_ad_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace sl::game {

namespace {
Text* label(Object* o, const std::string& s, int size, Color c) {
  Text* t = o->addComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->bold = true;
  return t;
}

// Anchors at opposite corners with zero size make the rectangle follow its parent's full area. A
// RectTransform already on the object is reused.
void fill(Object* o) {
  auto* rt = o->getComponent<RectTransform>();
  if (!rt) rt = o->addComponent<RectTransform>();
  rt->anchorMin = {0, 0, 0};
  rt->anchorMax = {1, 1, 0};
  rt->size = {0, 0, 0};
  o->transform().setLocalPosition({0, 0, 0});
}
}  // namespace

HouseAdView::HouseAdView(Engine& engine, HouseAdService& ads, int screenWidth, int screenHeight)
    : engine_(engine), ads_(ads), width_(screenWidth), height_(screenHeight) {
  Object* root = engine_.createObject("HouseAds");
  Canvas* canvas = root->addComponent<Canvas>();
  // One canvas unit is one pixel of the configured screen: ad sizes are in those units.
  canvas->referenceWidth = static_cast<float>(screenWidth);
  // The same width and height must be used to compute the surfaces, or the panels will not line up
  // with the canvas.
  canvas->referenceHeight = static_cast<float>(screenHeight);
  canvas->sortOrder = 10000;
  root->keepAcrossLoads();
  root_ = root->ref();
}

Object* HouseAdView::panel(const std::string& name, Object* parent, const AdRect& r, Color c) {
  Object* o = engine_.createObject(name, parent);
  auto* rt = o->addComponent<RectTransform>();
  // Anchors and pivot all sit at the bottom left, so an AdRect's x and y serve directly as the
  // local position.
  rt->anchorMin = {0, 0, 0};
  rt->anchorMax = {0, 0, 0};
  rt->pivot = {0, 0, 0};
  rt->size = {r.w, r.h, 0};
  o->transform().setLocalPosition({r.x, r.y, 0});
  o->addComponent<Panel>()->color = c;
  return o;
}

Object* HouseAdView::panelFor(const std::string& id) const {
  // A full-screen ad is matched first; any other id is looked up among the banners.
  if (!full_.get() || fullId_ != id) {
    auto it = banners_.find(id);
    return it == banners_.end() ? nullptr : it->second.get();
  }
  return full_.get();
}

void HouseAdView::present(const std::vector<AdSurface>& surfaces) {
  Object* root = root_.get();
  if (!root) return;
  // These pointers refer into the caller's vector and are used only during this call.
  std::map<std::string, const AdSurface*> wantBanners;
  const AdSurface* full = nullptr;
  for (auto& s : surfaces) {
    if (s.kind == AdSurface::Kind::Banner)
      wantBanners[s.adUnitId] = &s;
    else
      full = &s;
  }
  for (auto it = banners_.begin(); it != banners_.end();) {
    if (!wantBanners.count(it->first)) {
      // A hidden banner drops out of the surfaces, so its panel is destroyed here and built afresh
      // when it is shown again.
      if (Object* o = it->second.get()) o->destroy();
      it = banners_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [id, s] : wantBanners) {
    // A banner that already has an entry keeps its panel; the rectangle is read only when the
    // panel is built.
    if (banners_.count(id)) continue;
    Object* b = panel("Banner " + id, root, s->rect, {0.07f, 0.36f, 0.42f, 1});
    Object* inner = engine_.createObject("Label", b);
    fill(inner);
    // The text is 35% of the height, held between 12 and 28: a height of 50 gives 17.5, cut to 17,
    // and 90 gives 31.5, held at 28.
    int size = static_cast<int>(std::clamp(s->rect.h * 0.35f, 12.0f, 28.0f));
    label(inner, s->rect.h > 120 ? "STUNTLINE\nnew bikes in the garage" : "STUNTLINE  ride the next level", size,
          {1.0f, 0.85f, 0.2f, 1});
    banners_[id] = b->ref();
  }

  if (!full) {
    if (Object* f = full_.get()) f->destroy();
    full_.reset();
    close_.reset();
    countdown_.reset();
    fullId_.clear();
    return;
  }
  bool rewarded = full->kind == AdSurface::Kind::RewardedVideo;
  // A different id means another ad has taken the screen, so the old panel is replaced whole, with
  // its button and countdown.
  if (!full_.get() || fullId_ != full->adUnitId) {
    if (Object* f = full_.get()) f->destroy();
    Object* f =
        panel("FullScreen", root, full->rect, rewarded ? Color{0.12f, 0.08f, 0.3f, 1} : Color{0.05f, 0.1f, 0.2f, 1});
    Object* title = engine_.createObject("Title", f);
    fill(title);
    label(title,
          rewarded ? "STUNTLINE\nwatch to the end for your reward" : "STUNTLINE\nflip, land, unlock the next bike", 48,
          {1.0f, 0.85f, 0.2f, 1});
    Object* c = panel("Close", f, full->closeRect, {0.85f, 0.2f, 0.2f, 1});
    Button* button = c->addComponent<Button>();
    // The click handler captures the service and not the view, so the service must outlive the
    // button.
    HouseAdService* ads = &ads_;
    button->addClickListener([ads] { ads->closeFullScreen(); });
    Object* x = engine_.createObject("X", c);
    fill(x);
    label(x, "X", 28, {1, 1, 1, 1});
    full_ = f->ref();
    close_ = c->ref();
    fullId_ = full->adUnitId;
    countdown_.reset();
    if (rewarded) {
      Object* cd = panel("Countdown", f, {24, 24, 360, 56}, {0, 0, 0, 0.5f});
      Object* t = engine_.createObject("Text", cd);
      fill(t);
      label(t, "", 28, {1, 1, 1, 1});
      countdown_ = cd->ref();
    }
  }
  // Only rewarded videos have this panel, and child 0 is the text object created with it. Rounding
  // up shows 4.2 seconds as 5, so 0 appears only when no time is left.
  if (Object* cd = countdown_.get())
    if (Object* t = cd->transform().child(0))
      if (Text* text = t->getComponent<Text>())
        text->setText("Reward in " + std::to_string(static_cast<int>(std::ceil(full->secondsLeft))) + " s");
}

}  // namespace sl::game
