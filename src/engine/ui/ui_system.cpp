/*
 * Lays out the widget trees under the canvases, turns them into a draw list of textured triangles
 * and routes touches to buttons, sliders and links. Drawing and hit testing share one walk in
 * painter's order, with rectangles passed down from parent to child, so what is painted last is
 * also what a finger hits first. Text goes through a cache kept on each Text, which measuring,
 * link lookup and drawing all use. Touches are followed across frames in pressed_, from their
 * start to their end or disappearance. Screen y runs upward here, while image rows and text lines
 * run downward, hence the flips in several places.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/settings/settings.h"
#include "engine/ui/text_cache.h"
#include "engine/ui/ui_shapes.h"

namespace sl {

namespace {

constexpr float kPi = 3.14159265358979f;

// A widget object's place on the screen, with the pixels a canvas unit spans on each axis.
struct Placed {
  Object* object;
  UiRect rect;
  float sx, sy;
};

UiRect childRect(const Object& o, const UiRect& parent, float sx, float sy, float& csx, float& csy) {
  const Transform& t = o.transform();
  // The object's own scale goes into the pixel scale handed to its children, while its own
  // position below still uses the parent's scale.
  csx = sx * t.localScale().x;
  csy = sy * t.localScale().y;
  const RectTransform* rt = o.getComponent<RectTransform>();
  if (!rt) {
    // A plain grouping object spans its parent, moved by its local position.
    return {parent.x + t.localPosition().x * sx, parent.y + t.localPosition().y * sy, parent.w, parent.h};
  }
  // The anchors mark out a part of the parent, and size is added to that in canvas units, so equal
  // anchors give a fixed size and spread anchors stretch with the parent. In an 800 by 600 parent
  // at scale 1, with anchors and pivot at 0.5 and size 200 by 50, the reference point is (400,300)
  // and the rectangle starts at (300,275).
  float ax0 = parent.x + parent.w * rt->anchorMin.x, ay0 = parent.y + parent.h * rt->anchorMin.y;
  float ax1 = parent.x + parent.w * rt->anchorMax.x, ay1 = parent.y + parent.h * rt->anchorMax.y;
  float w = (ax1 - ax0) + rt->size.x * sx;
  float h = (ay1 - ay0) + rt->size.y * sy;
  // Scaling comes before the pivot offset below, so a scaled widget grows around its pivot and not
  // from its lower left corner.
  w *= t.localScale().x;
  h *= t.localScale().y;
  float refX = ax0 + (ax1 - ax0) * rt->pivot.x, refY = ay0 + (ay1 - ay0) * rt->pivot.y;
  float px = refX + t.localPosition().x * sx, py = refY + t.localPosition().y * sy;
  return {px - rt->pivot.x * w, py - rt->pivot.y * h, w, h};
}

// Walks a canvas's tree in painter's order (parents before children, siblings in order).
void walk(Object& o, const UiRect& rect, float sx, float sy, const std::function<void(const Placed&)>& visit) {
  visit({&o, rect, sx, sy});
  for (Object* ch : o.transform().children()) {
    // Skipping a child here also skips everything under it, which is why the visitors need not
    // check whether parents are active.
    if (!ch->activeSelf() || ch->destroyed()) continue;
    if (ch->getComponent<Canvas>()) continue;  // a nested canvas is a root of its own
    float csx, csy;
    UiRect r = childRect(*ch, rect, sx, sy, csx, csy);
    walk(*ch, r, csx, csy, visit);
  }
}

template <class T>
T* enabledComponent(const Object& o) {
  // The cast also matches derived classes, so asking for Text finds a RichText. A disabled match
  // does not end the search, and a later enabled one is still found. Only the component's own flag
  // and the object's destruction are checked, as the walk has already left out inactive objects.
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled() && !t->object().destroyed()) return t;
  return nullptr;
}

Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Appends quads to the draw list, merging consecutive ones that share a picture.
class Painter {
 public:
  explicit Painter(UiDrawList& out) : out_(out) {}
  std::vector<UiVertex>& batch(const std::shared_ptr<const Image>& img) {
    // Only the last batch is a candidate for merging, because joining an earlier one would change
    // what covers what: pictures A, B, A give three batches. A null image stands for plain colour.
    // Use the returned list before asking for another batch, which may move it.
    if (out_.batches.empty() || out_.batches.back().image != img) out_.batches.push_back({img, {}});
    return out_.batches.back().triangles;
  }
  void quad(const std::shared_ptr<const Image>& img, const UiRect& r, const Color& c, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1) {
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    auto& t = batch(img);
    // The lower corners take v1 and the upper ones v0, since v runs down the picture and y runs up
    // the screen.
    UiVertex a{r.x, r.y, u0, v1, c}, b{r.x + r.w, r.y, u1, v1, c}, cc{r.x + r.w, r.y + r.h, u1, v0, c},
        d{r.x, r.y + r.h, u0, v0, c};
    t.insert(t.end(), {a, b, cc, a, cc, d});
  }
  // Clockwise from the top, a fraction of the full turn; each slice ends on the rectangle's edge.
  void radial(const std::shared_ptr<const Image>& img, const UiRect& r, const Color& c, float fill) {
    if (fill <= 0 || r.w <= 0 || r.h <= 0) return;
    if (fill >= 1) return quad(img, r, c);
    const float cx = r.centerX(), cy = r.centerY();
    // Angles (clockwise from up, radians) of the corners: the boundary is straight between them.
    float hw = r.w * 0.5f, hh = r.h * 0.5f;
    // The angle from straight up to the top right corner, which is a quarter of pi for a square.
    // The other corners follow by symmetry. At a fill of 0.25 on a square the angles become 0,
    // pi/4 and pi/2, so two triangles cover the top right quarter.
    float a0 = std::atan2(hw, hh);
    std::vector<float> breaks = {0, a0, kPi - a0, kPi + a0, 2 * kPi - a0};
    float end = fill * 2 * kPi;
    std::vector<float> angles;
    for (float b : breaks)
      if (b < end) angles.push_back(b);
    angles.push_back(end);
    // Follows the direction until it meets the nearer pair of sides. With half sizes 50 and 20 and
    // an angle of pi/2, the side limit is 50 and the other is effectively endless, so the point
    // lies 50 to the right of the centre. The small threshold keeps a direction parallel to a side
    // from dividing by nearly zero.
    auto edge = [&](float a) {
      float dx = std::sin(a), dy = std::cos(a);
      float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f;
      float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f;
      float k = std::min(tx, ty);
      return std::make_pair(cx + dx * k, cy + dy * k);
    };
    // Maps a screen point to its place in the full picture, so a partial fill uncovers the picture
    // without distorting it.
    auto uv = [&](float x, float y) { return std::make_pair((x - r.x) / r.w, 1.0f - (y - r.y) / r.h); };
    auto& t = batch(img);
    auto [cu, cv] = uv(cx, cy);
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
      auto [x1, y1] = edge(angles[i]);
      auto [x2, y2] = edge(angles[i + 1]);
      auto [u1, v1] = uv(x1, y1);
      auto [u2, v2] = uv(x2, y2);
      t.push_back({cx, cy, cu, cv, c});
      t.push_back({x2, y2, u2, v2, c});
      t.push_back({x1, y1, u1, v1, c});
    }
  }

 private:
  UiDrawList& out_;
};

struct Alignment {
  float h;  // 0 left, 0.5 centre, 1 right
  float v;  // 0 top, 0.5 middle, 1 bottom
};
Alignment alignmentOf(TextAnchor a) {
  // Relies on the anchors being numbered row by row from the top left, three to a row. Value 5
  // gives column 2 and row 1, so right and middle.
  int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

// Screen rectangle of each run of a text laid out in a widget rectangle.
template <class F>
void forEachRun(const Text& t, const Text::Cache& cache, const UiRect& r, F fn) {
  Alignment al = alignmentOf(textAnchorFromName(t.alignment));
  const TextBlock& b = cache.block;
  // Works down from the top because runs count y downward. A block 20 high, centred in a rectangle
  // from y 100 to 160, has its top at 140, and a 20 high run at y 0 then covers 120 to 140.
  float top = r.y + r.h - (r.h - b.height) * al.v;  // screen y of the block's top edge
  for (const TextRun& run : b.runs) {
    float lineW = b.lineWidths[static_cast<std::size_t>(run.line)];
    float left = r.x + (r.w - lineW) * al.h;
    // Positions are rounded to whole pixels and the run keeps its rendered size, so glyph pixels
    // line up with screen pixels and stay sharp.
    UiRect rr{std::round(left + run.x), std::round(top - run.y - run.h), run.w, run.h};
    fn(run, rr);
  }
}

bool isRich(const Text& t) { return dynamic_cast<const RichText*>(&t) != nullptr; }

}  // namespace

const Text::Cache& textCache(Text& t, float scale, float wrapWidth) {
  if (!t.cache_) t.cache_ = std::make_shared<Text::Cache>();
  Text::Cache& c = *t.cache_;
  std::string font = t.font.empty() ? defaultFontPath(t.engine().assetsDir(), t.bold)
                                    : usableFontPath(t.engine().assetPath(t.font.path), t.engine().assetsDir(), t.bold);
  // Text is rendered at its final pixel size instead of being stretched: font size 24 at scale 1.5
  // renders at 36. The size stays at least 1 however small the scale.
  int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(t.fontSize) * scale)));
  int wrap = t.wrap && wrapWidth > 0 ? static_cast<int>(std::lround(wrapWidth)) : 0;
  bool rich = isRich(t);
  // The cached layout is reused only when every input that shapes it is unchanged. A block that is
  // not ok misses too, so a failed layout is tried again on the next call, and drawableText()
  // clears the flag to force a new one. Anything new that affects layout must join this comparison
  // and the copies below.
  if (c.block.ok && c.text == t.text && c.font == font && c.pixelSize == px && c.bold == t.bold && c.wrap == wrap &&
      c.rich == rich)
    return c;
  c.text = t.text;
  c.font = font;
  c.pixelSize = px;
  c.bold = t.bold;
  c.wrap = wrap;
  c.rich = rich;
  std::vector<TextSegment> segs;
  if (rich)
    segs = parseRichText(t.text, c.links);
  else
    segs = {{t.text, -1}}, c.links.clear();
  c.block = layoutText(segs, font, px, t.bold, static_cast<float>(wrap));
  return c;
}

namespace {
// Rendered text is a picture the UI can make again, so it need not be kept twice: once the
// renderer holds a run, its pixels go. A run whose texture has gone since (not drawn for a
// while, or a new GPU) has the text laid out anew, which renders the very same pixels.
const Text::Cache& drawableText(Text& t, float scale, float wrapWidth, const UiTextureResidency* gpu) {
  const Text::Cache* c = &textCache(t, scale, wrapWidth);
  // Without a residency service nothing counts as uploaded, so the pixels are kept.
  auto uploaded = [&](const TextRun& r) { return gpu && gpu->resident(*r.image); };
  auto pixels = [](const TextRun& r) { return r.image && r.image->width > 0 && r.image->height > 0; };
  bool lost = false;
  for (const TextRun& r : c->block.runs)
    if (pixels(r) && r.image->rgba.empty() && !uploaded(r)) lost = true;
  if (lost) {
    // One lost run has the whole block rendered again, as the cache holds a text's runs together.
    // The result is returned with its pixels in place, for the renderer to upload.
    t.cache_->block.ok = false;
    return textCache(t, scale, wrapWidth);
  }
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // The image object and its size remain, so it still identifies the texture.
  for (const TextRun& r : c->block.runs)
    if (pixels(r) && !r.image->rgba.empty() && uploaded(r)) std::vector<std::uint8_t>().swap(r.image->rgba);
  return *c;
}
}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine), notice_(engine) { engine_.provide<UiDrawProvider>(this); }

UiSystem::~UiSystem() {
  // Withdraws the service only while it is still this object, so a provider registered later is
  // left in place.
  if (engine_.service<UiDrawProvider>() == this) engine_.provide<UiDrawProvider>(nullptr);
}

void UiSystem::addCanvas(Canvas* c) {
  // Adding a canvas twice keeps its first place, which settles the order among equal sort orders.
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void UiSystem::removeCanvas(Canvas* c) { std::erase(canvases_, c); }

namespace {
// Canvases in drawing order: by sort order, then by when they were enabled.
std::vector<Canvas*> ordered(const std::vector<Canvas*>& cs) {
  std::vector<Canvas*> v;
  for (Canvas* c : cs)
    if (c->isActiveAndEnabled() && !c->object().destroyed()) v.push_back(c);
  // The sort must be stable: canvases with equal sortOrder keep their order in the list, and both
  // painting and hit testing depend on it.
  std::stable_sort(v.begin(), v.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return v;
}

void walkCanvas(Canvas& c, float s, int sw, int sh, const std::function<void(const Placed&)>& visit) {
  walk(c.object(), UiRect{0, 0, static_cast<float>(sw), static_cast<float>(sh)}, s, s, visit);
}
}  // namespace

UiRect UiSystem::rectOf(const Object& o, int sw, int sh) const {
  // A size that is not positive means the current input screen.
  if (sw <= 0 || sh <= 0) sw = engine_.input().screenWidth(), sh = engine_.input().screenHeight();
  // The chain up to the nearest canvas, then down again.
  std::vector<const Object*> chain;
  const Canvas* canvas = nullptr;
  for (const Object* p = &o; p; p = p->transform().parent()) {
    if (const Canvas* c = p->getComponent<Canvas>()) {
      canvas = c;
      break;
    }
    chain.push_back(p);
  }
  // An object under no canvas has no place on the screen and gets an empty rectangle. For the
  // canvas object itself the chain is empty, and the result is the whole screen.
  if (!canvas) return {};
  float s = canvasScale(*canvas, sw, sh), sx = s, sy = s;
  UiRect r{0, 0, static_cast<float>(sw), static_cast<float>(sh)};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    float csx, csy;
    r = childRect(**it, r, sx, sy, csx, csy);
    sx = csx, sy = csy;
  }
  return r;
}

UiRect UiSystem::drawnRectOf(Object& o, int sw, int sh) const {
  if (sw <= 0 || sh <= 0) sw = engine_.input().screenWidth(), sh = engine_.input().screenHeight();
  const UiRect r = rectOf(o, sw, sh);
  Text* t = enabledComponent<Text>(o);
  if (!t) return r;
  if (t->text.empty()) return {r.x, r.y, 0, 0};
  // The text's pixel scale: its canvas's, times the local scales on the way down.
  float s = 1;
  for (const Object* p = &o; p; p = p->transform().parent()) {
    if (const Canvas* c = p->getComponent<Canvas>()) {
      s *= canvasScale(*c, sw, sh);
      break;
    }
    if (p != &o) s *= p->transform().localScale().y;
  }
  s *= o.transform().localScale().y;
  const Text::Cache& cache = textCache(*t, s, r.w);
  // The bounds start inside out, so the first run with ink sets all four, and they stay that way
  // if no run has any.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  forEachRun(*t, cache, r, [&](const TextRun& run, const UiRect& rr) {
    UiRect ink = rr;
    const Image* im = run.image.get();
    // Pixels can be gone once the renderer holds the run, as drawableText() drops them. The run's
    // full box then stands in for its ink, so the result can be somewhat larger than before the
    // upload.
    if (im && im->width > 0 && im->height > 0 &&
        im->rgba.size() >= static_cast<std::size_t>(im->width) * static_cast<std::size_t>(im->height) * 4) {
      // The glyphs' own pixels: a line's box also holds the font's leading above and below.
      int c0 = im->width, c1 = -1, r0 = im->height, r1 = -1;
      for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x)
          if (im->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(im->width) + x) * 4 + 3] > 0)
            c0 = std::min(c0, x), c1 = std::max(c1, x), r0 = std::min(r0, y), r1 = std::max(r1, y);
      if (c1 < 0) return;  // blank (spaces)
      const float fx = rr.w / static_cast<float>(im->width), fy = rr.h / static_cast<float>(im->height);
      // Image rows count from the top, so the gap under the ink is what lies below row r1. In an
      // image 20 high with ink in rows 4 to 15, drawn at its own size, the ink starts 4 above the
      // box's bottom and is 12 high.
      ink = {rr.x + c0 * fx, rr.y + (im->height - 1 - r1) * fy, (c1 - c0 + 1) * fx, (r1 - r0 + 1) * fy};
    }
    x0 = std::min(x0, ink.x), y0 = std::min(y0, ink.y);
    x1 = std::max(x1, ink.x + ink.w), y1 = std::max(y1, ink.y + ink.h);
  });
  if (x1 < x0) return {r.x, r.y, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

float UiSystem::scaleOf(const Object& o) const {
  for (const Object* p = &o; p; p = p->transform().parent())
    if (const Canvas* c = p->getComponent<Canvas>())
      return canvasScale(*c, engine_.input().screenWidth(), engine_.input().screenHeight());
  return 1.0f;
}

float UiSystem::userScale() const {
  const int pct = engine_.settings().getInt(kUiScaleKey, kUiScaleDefault);
  // The stored percentage is clamped on reading, so a value outside the limits cannot make the
  // interface unusably small or large.
  return static_cast<float>(std::clamp(pct, kUiScaleMin, kUiScaleMax)) / 100.0f;
}

float UiSystem::canvasScale(const Canvas& c, int sw, int sh) const { return c.scaleFactor(sw, sh, userScale()); }

UiHit UiSystem::hitTest(float x, float y) const {
  UiHit hit;
  const int sw = engine_.input().screenWidth(), sh = engine_.input().screenHeight();
  for (Canvas* c : ordered(canvases_)) {
    walkCanvas(*c, canvasScale(*c, sw, sh), sw, sh, [&](const Placed& p) {
      // This leaves only the visit of this object. Its children are still walked, so a child that
      // sticks out of its parent can be hit.
      if (!p.rect.contains(x, y)) return;
      const Object& o = *p.object;
      bool target = false;
      if (auto* img = enabledComponent<UiImage>(o); img && img->raycastTarget) target = true;
      if (auto* t = enabledComponent<Text>(o); t && t->raycastTarget) target = true;
      if (enabledComponent<Button>(o) || enabledComponent<Slider>(o)) target = true;
      if (target) hit.object = p.object;  // later in painter's order is on top
    });
  }
  // A hit without a control above it still returns its object with no widget, so a plain picture
  // that takes raycasts blocks the controls it covers. A label on a button reports the label as
  // object and the button as widget.
  if (!hit.object) return hit;
  // The receiver is the nearest control on the hit object or above it, below its canvas.
  for (Object* o = hit.object; o && !o->getComponent<Canvas>(); o = o->transform().parent()) {
    if (auto* b = enabledComponent<Button>(*o)) return {hit.object, b};
    if (auto* s = enabledComponent<Slider>(*o)) return {hit.object, s};
    if (auto* r = enabledComponent<RichText>(*o)) return {hit.object, r};
  }
  return hit;
}

namespace {
float sliderValueAt(const Slider& s, const UiRect& r, float x) {
  // The handle is a square as wide as the slider is high, and its centre travels from half a
  // handle inside one end to the same at the other. On a slider at x 0, 220 wide and 20 high, a
  // touch at 110 gives (110 - 10) / 200, the middle of the range. The track in buildDrawList()
  // uses the same inset, and the two must stay in step.
  float handle = r.h;
  float span = std::max(1.0f, r.w - handle);
  float t = std::clamp((x - r.x - handle * 0.5f) / span, 0.0f, 1.0f);
  return s.minValue + (s.maxValue - s.minValue) * t;
}

std::string linkAt(RichText& rt, const UiRect& r, float scale, float x, float y) {
  const Text::Cache& c = textCache(rt, scale, r.w);
  std::string found;
  forEachRun(rt, c, r, [&](const TextRun& run, const UiRect& rr) {
    // Each run is tested by itself, so a link wrapped over several lines answers on each of them
    // and not in the space beside them. An empty result means no link.
    if (run.link >= 0 && rr.contains(x, y) && static_cast<std::size_t>(run.link) < c.links.size())
      found = c.links[static_cast<std::size_t>(run.link)];
  });
  return found;
}
}  // namespace

void UiSystem::frameStep() {
  routeTouches();
  // The store only logs its trouble; the player hears of it here, once, on whatever screen is up.
  const std::string& trouble = engine_.settings().saveTrouble();
  if (!trouble.empty()) notice_.post(kSaveTroubleTopic, kSaveTroubleTitle, saveTroubleWords(trouble));
  notice_.frameStep(engine_.time().realDeltaTime);
}

void UiSystem::routeTouches() {
  Input& in = engine_.input();
  for (const Touch& t : in.touches()) {
    if (t.phase == TouchPhase::Began) {
      UiHit h = hitTest(t.x, t.y);
      if (!h.widget) continue;
      // A reference is kept instead of a pointer, because the widget may be destroyed while the
      // finger is down. It then yields null, which the later phases check for.
      Pressed p{h.widget->ref(), {}};
      if (auto* b = dynamic_cast<Button*>(h.widget)) {
        if (!b->interactable) continue;
        pressed_[t.id] = p;
        b->press();
      } else if (auto* s = dynamic_cast<Slider*>(h.widget)) {
        if (!s->interactable) continue;
        pressed_[t.id] = p;
        s->setValue(sliderValueAt(*s, rectOf(s->object()), t.x));
      } else if (auto* r = dynamic_cast<RichText*>(h.widget)) {
        p.link = linkAt(*r, rectOf(r->object()), scaleOf(r->object()), t.x, t.y);
        // A press on rich text outside its links is not recorded, so the rest of that touch is
        // ignored.
        if (!p.link.empty()) pressed_[t.id] = p;
      }
      continue;
    }
    auto it = pressed_.find(t.id);
    if (it == pressed_.end()) continue;
    Component* w = it->second.widget.get();
    if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
      // The slider follows its touch even when the finger leaves its rectangle, with the value
      // held at the ends of the range.
      if (auto* s = dynamic_cast<Slider*>(w); s && s->isActiveAndEnabled() && s->interactable)
        s->setValue(sliderValueAt(*s, rectOf(s->object()), t.x));
      continue;
    }
    // Ended or cancelled.
    Pressed p = it->second;
    pressed_.erase(it);
    if (!w) continue;
    // Only a real end over the same widget counts. A cancelled touch, or a finger that slid off,
    // still releases the button but with false.
    bool over = t.phase == TouchPhase::Ended && hitTest(t.x, t.y).widget == w;
    if (auto* s = dynamic_cast<Slider*>(w);
        s && t.phase == TouchPhase::Ended && s->isActiveAndEnabled() && s->interactable) {
      s->setValue(sliderValueAt(*s, rectOf(s->object()), t.x));
    } else if (auto* b = dynamic_cast<Button*>(w)) {
      b->release(over && b->isActiveAndEnabled());
    } else if (auto* r = dynamic_cast<RichText*>(w)) {
      // The finger must lift on a link of the same name as the one it pressed, so sliding from one
      // link to another does nothing.
      if (over && linkAt(*r, rectOf(r->object()), scaleOf(r->object()), t.x, t.y) == p.link) r->clickLink(p.link);
    }
  }
  // Touches that vanished without an end (scene change, focus loss) release their widgets.
  for (auto it = pressed_.begin(); it != pressed_.end();) {
    bool live =
        std::any_of(in.touches().begin(), in.touches().end(), [&](const Touch& t) { return t.id == it->first; });
    if (live) {
      ++it;
      continue;
    }
    Pressed p = it->second;
    it = pressed_.erase(it);
    if (auto* b = dynamic_cast<Button*>(p.widget.get())) b->release(false);
  }
}

// Forgets the presses without releasing their widgets, which belong to the scene that is going
// away.
void UiSystem::sceneUnloaded() { pressed_.clear(); }

Color colourSafe(const Color& c) {
  const float hi = std::max({c.r, c.g, c.b});
  if (hi <= 0.2f) return c;  // near black: no hue to confuse
  // Green leads: blue and green change places, so the brightness stays and the hue turns blue.
  if (c.g > c.r + 0.15f && c.g > c.b + 0.1f) return {c.r, c.b, c.g, c.a};
  // Red with little green or blue (not the oranges and golds, which already read apart).
  if (c.r > 0.45f && c.g < 0.45f * c.r && c.b < 0.45f * c.r) return {c.r, c.r * 0.66f, c.b * 0.5f, c.a};
  return c;
}

void UiSystem::buildDrawList(UiDrawList& out, int sw, int sh) {
  out.clear();
  out.screenWidth = sw;
  out.screenHeight = sh;
  Painter paint(out);
  const auto* gpu = engine_.service<UiTextureResidency>();
  const bool safe = engine_.settings().getInt(kColourSafeKey, 0) != 0;
  auto shown = [safe](const Color& c) { return safe ? colourSafe(c) : c; };
  for (Canvas* c : ordered(canvases_)) {
    walkCanvas(*c, canvasScale(*c, sw, sh), sw, sh, [&](const Placed& p) {
      Object& o = *p.object;
      // Within one object the order is picture, shapes, slider, then text, each over the one
      // before. Children come later in the walk and cover them all.
      if (auto* img = enabledComponent<UiImage>(o)) {
        Color col = img->color;
        if (auto* b = enabledComponent<Button>(o))
          col = mul(col, !b->interactable ? b->disabledColor : b->pressed() ? b->pressedColor : b->normalColor);
        auto pic = img->pictureImage();
        float f = img->fillAmount();
        switch (img->method()) {
          case FillMethod::None: paint.quad(pic, p.rect, shown(col)); break;
          case FillMethod::Horizontal:
            // The picture's right edge is cut by the same fraction as the width, so a bar at 0.3
            // shows the left 30 percent of its picture and does not squeeze the whole into it.
            paint.quad(pic, {p.rect.x, p.rect.y, p.rect.w * f, p.rect.h}, shown(col), 0, 0, f, 1);
            break;
          case FillMethod::Radial: paint.radial(pic, p.rect, shown(col), f); break;
        }
      }
      if (auto* shapes = enabledComponent<UiShapes>(o); shapes && !shapes->triangles().empty()) {
        auto& t = paint.batch(nullptr);
        if (safe) {
          // The vertices are copied and recoloured here, so the shapes keep their own colours and
          // switching the setting needs no rebuild.
          for (UiVertex v : shapes->triangles()) {
            v.color = colourSafe(v.color);
            t.push_back(v);
          }
        } else {
          t.insert(t.end(), shapes->triangles().begin(), shapes->triangles().end());
        }
      }
      if (auto* s = enabledComponent<Slider>(o)) {
        const UiRect& r = p.rect;
        float handle = r.h;
        float trackH = r.h * 0.4f;
        // With the slider 220 by 20 at x 0, the track runs from 10 to 210. At half value the fill
        // is 100 wide and the handle covers 100 to 120, centred on the touch position that gives
        // that value.
        UiRect track{r.x + handle * 0.5f, r.centerY() - trackH * 0.5f, std::max(0.0f, r.w - handle), trackH};
        float k = s->normalizedValue();
        paint.quad(nullptr, track, shown(s->trackColor));
        paint.quad(nullptr, {track.x, track.y, track.w * k, track.h}, shown(s->fillColor));
        paint.quad(nullptr, {track.x + track.w * k - handle * 0.5f, r.y, handle, handle},
                   shown(s->interactable ? s->handleColor : mul(s->handleColor, {0.7f, 0.7f, 0.7f, 0.6f})));
      }
      if (auto* t = enabledComponent<Text>(o); t && !t->text.empty()) {
        const Text::Cache& cache = drawableText(*t, p.sy, p.rect.w, gpu);
        const RichText* rich = dynamic_cast<const RichText*>(t);
        if (t->outlineColor.a > 0 && t->outlineWidth > 0) {
          // Four diagonal copies under the words: each covers a side and a corner, so bold HUD
          // type gets a closed ring for four extra quads (the UI pass is fill-bound).
          const float d = std::min(t->outlineWidth, 8.0f) * p.sy;
          // The ring's alpha is multiplied by the text's, so an outline fades out together with
          // its words.
          const Color ring{t->outlineColor.r, t->outlineColor.g, t->outlineColor.b, t->outlineColor.a * t->color.a};
          const float offsets[4][2] = {{d, d}, {-d, d}, {d, -d}, {-d, -d}};
          // The rings of all runs are laid down before any run's face, so the outline of one run
          // cannot cover the letters of its neighbour.
          forEachRun(*t, cache, p.rect, [&](const TextRun& run, const UiRect& rr) {
            if (!run.image) return;
            for (const auto& o : offsets) paint.quad(run.image, {rr.x + o[0], rr.y + o[1], rr.w, rr.h}, ring);
          });
        }
        forEachRun(*t, cache, p.rect, [&](const TextRun& run, const UiRect& rr) {
          if (!run.image) return;
          // The glyph images are white, so the vertex colour becomes the text colour. A link takes
          // its own colour but also the text's alpha, and so fades with the words around it.
          paint.quad(run.image, rr,
                     shown(run.link >= 0 && rich ? mul(rich->linkColor, {1, 1, 1, t->color.a}) : t->color));
        });
      }
    });
  }
}

}  // namespace sl
