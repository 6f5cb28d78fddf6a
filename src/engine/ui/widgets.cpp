/*
 * Works out how large canvases draw, keeps fill amounts and slider values in range, and passes
 * clicks, presses, link taps and value changes on to listeners. An input method first updates the
 * widget's own state, then runs the listeners added from code, and raises the scene-bound Event
 * last. Listener lists are copied before they run, so a listener may add or remove others without
 * disturbing the loop. Canvases enter and leave the UI system as they are enabled and disabled.
 * The registrations at the end bind members to the names used in scene data.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/text_cache.h"
#include "engine/ui/ui_system.h"

namespace sl {

namespace {
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// --- Canvas ---

float Canvas::scaleFactor(int screenWidth, int screenHeight, float userScale) const {
  // A zero size would put an infinity or NaN through the logarithms below, so such input gives a
  // plain factor of 1, without the player's scale.
  if (referenceWidth <= 0 || referenceHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0f;
  // A logarithmic blend keeps a half-and-half match symmetric for wide and tall screens.
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // For a 2560x720 screen on the 1280x720 reference, lw is 1 and lh is 0; a match of 0.5 gives
  // 2^0.5, about 1.41.
  float lw = std::log2(static_cast<float>(screenWidth) / referenceWidth);
  float lh = std::log2(static_cast<float>(screenHeight) / referenceHeight);
  const float base = std::exp2(lw + (lh - lw) * m);
  // Written as a negated comparison so that NaN is caught along with zero and negative scales.
  if (!(userScale > 0.0f) || !std::isfinite(userScale)) return base;
  const float want = base * userScale;
  if (userScale <= 1.0f) return want;  // smaller widgets only leave more room
  // A damaged minimum (zero, negative, not a number) counts as the default one.
  const float mw = minLayoutWidth >= 1.0f ? minLayoutWidth : kMinLayoutWidth;
  const float mh = minLayoutHeight >= 1.0f ? minLayoutHeight : kMinLayoutHeight;
  // The largest scale that still leaves the minimum layout on the screen. At 1280x720 with a user
  // scale of 1.5, want is 1.5 but fit is min(1.25, 1.16), so the canvas grows to about 1.16. The
  // outer max keeps a small screen from shrinking below its unscaled size: at 640x720 fit is
  // 0.625, and base, about 0.71, is returned.
  const float fit = std::min(static_cast<float>(screenWidth) / mw, static_cast<float>(screenHeight) / mh);
  return std::max(base, std::min(want, fit));
}

void Canvas::onEnable() { engine().system<UiSystem>().addCanvas(this); }
// Looks the UI system up with findSystem and skips the removal when there is none.
void Canvas::onDisable() {
  if (auto* ui = engine().findSystem<UiSystem>()) ui->removeCanvas(this);
}

// --- UiImage ---

float UiImage::fillAmount() const { return std::clamp(fill, 0.0f, 1.0f); }
// NaN is replaced before the clamp because std::clamp would hand it back unchanged.
void UiImage::setFillAmount(float v) { fill = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); }

// Letter case is ignored, and a name that matches nothing here means the image is drawn uncut.
FillMethod UiImage::method() const {
  std::string m = lower(fillMethod);
  if (m == "horizontal") return FillMethod::Horizontal;
  if (m == "radial" || m == "radial360") return FillMethod::Radial;
  return FillMethod::None;
}

// Loads on first use and again when the path changes. The path is recorded before loading, so a
// file that failed is not tried again on every call; it stays nullptr until another path is set.
std::shared_ptr<const Image> UiImage::pictureImage() {
  if (picture.path != loadedPath_) {
    loadedPath_ = picture.path;
    loaded_ = picture.empty() ? nullptr : loadImage(engine().assetPath(picture.path));
  }
  return loaded_;
}

// --- Text ---

TextAnchor textAnchorFromName(const std::string& name) {
  // The order must match the TextAnchor enumerators, since the index found below is cast straight
  // to the enum.
  static const char* names[] = {"upperleft",   "uppercenter", "upperright",  "middleleft", "middlecenter",
                                "middleright", "lowerleft",   "lowercenter", "lowerright"};
  std::string n = lower(name);
  for (int i = 0; i < 9; ++i)
    if (n == names[i]) return static_cast<TextAnchor>(i);
  return TextAnchor::MiddleCenter;
}

Text::~Text() = default;

// Measures at the scale the text has on screen, then divides that scale out: a block 300 pixels
// wide at scale 1.5 is 200 canvas units. Without a UI system the scale is 1.
float Text::preferredWidth() {
  auto* ui = engine().findSystem<UiSystem>();
  float s = ui ? ui->scaleOf(object()) : 1.0f;
  return textCache(*this, s, 0).block.width / s;
}

float Text::preferredHeight() {
  auto* ui = engine().findSystem<UiSystem>();
  float s = ui ? ui->scaleOf(object()) : 1.0f;
  return textCache(*this, s, 0).block.height / s;
}

// --- RichText ---

void RichText::clickLink(const std::string& name) {
  // Stored before anyone is told, so listeners and onLinkClicked handlers, which get no name
  // passed, can read lastLinkClicked().
  lastLink_ = name;
  auto listeners = linkListeners_;  // a listener may add more
  for (auto& fn : listeners) fn(name);
  onLinkClicked.invoke();
}

// Parses the current text on each call and keeps just the names that parseRichText collects.
std::vector<std::string> RichText::linkNames() const {
  std::vector<std::string> names;
  parseRichText(text, names);
  return names;
}

// --- Button ---

Object* Button::marker() const { return object().transform().child(0); }

// Clears the listeners added from code; the onClick, onPress and onRelease events keep their
// bindings.
void Button::removeAllListeners() {
  clickListeners_.clear();
  pressListeners_.clear();
  releaseListeners_.clear();
}

// Counts presses instead of setting a flag, so with two fingers down the button stays pressed
// until both have lifted. A press while not interactable is not counted.
void Button::press() {
  if (!interactable) return;
  ++pressCount_;
  auto ls = pressListeners_;
  for (auto& fn : ls) fn();
  onPress.invoke();
}

// Does not ask for interactable up front: a button disabled while held must still bring its count
// back down. A release without a counted press is ignored.
void Button::release(bool over) {
  if (pressCount_ == 0) return;
  --pressCount_;
  // The listeners may do away with the button or disable it, so both are checked again before the
  // click.
  auto self = refAs<Button>();
  auto ls = releaseListeners_;
  for (auto& fn : ls) fn();
  onRelease.invoke();
  if (over && self && interactable) click();
}

// Checks interactable itself because it is also a registered op and can be called without a press.
void Button::click() {
  if (!interactable) return;
  auto ls = clickListeners_;
  for (auto& fn : ls) fn();
  onClick.invoke();
}

// --- Slider ---

float Slider::clampValue(float v) const {
  // Sorted because std::clamp needs its low bound first, and a slider may be set up with minValue
  // above maxValue.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

// Equal ends would divide by zero, so they read as 0. A reversed range works too: from 10 to 0, a
// value of 4 gives (4 - 10) / (0 - 10) = 0.6.
float Slider::normalizedValue() const {
  return maxValue == minValue ? 0.0f : std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setValueWithoutNotify(float v) { current = clampValue(v); }

// Compares after clamping, so a slider from 0 to 1 that stands at 1 raises nothing when asked for
// 5.
void Slider::setValue(float v) {
  float nv = clampValue(v);
  if (nv == value()) {
    // The field may hold a raw value outside the range that value() merely reads as clamped; store
    // the clamped one without raising the event.
    current = nv;
    return;
  }
  current = nv;
  auto ls = listeners_;
  for (auto& fn : ls) fn(nv);
  onValueChanged.invoke(nv);
}

// --- registration ---

namespace {
// Shared by UiImage and Panel. The casts turn pointers to UiImage members into pointers to members
// of T, the type this builder registers.
template <class T>
void describeImage(TypeBuilder<T>& reg) {
  reg.field("color", static_cast<Color T::*>(&UiImage::color));
  reg.field("picture", static_cast<AssetRef T::*>(&UiImage::picture));
  reg.field("fillMethod", static_cast<std::string T::*>(&UiImage::fillMethod));
  // Scene data writes the raw field; fillAmount() clamps it when it is read.
  reg.field("fillAmount", static_cast<float T::*>(&UiImage::fill));
  reg.field("raycastTarget", static_cast<bool T::*>(&UiImage::raycastTarget));
  reg.op("setFillAmount", static_cast<void (T::*)(float)>(&UiImage::setFillAmount));
}
// The same arrangement for Text and RichText, so a field added here appears on both.
template <class T>
void describeText(TypeBuilder<T>& reg) {
  reg.field("text", static_cast<std::string T::*>(&Text::text));
  reg.field("fontSize", static_cast<int T::*>(&Text::fontSize));
  reg.field("color", static_cast<Color T::*>(&Text::color));
  reg.field("alignment", static_cast<std::string T::*>(&Text::alignment));
  reg.field("bold", static_cast<bool T::*>(&Text::bold));
  reg.field("wrap", static_cast<bool T::*>(&Text::wrap));
  reg.field("font", static_cast<AssetRef T::*>(&Text::font));
  reg.field("raycastTarget", static_cast<bool T::*>(&Text::raycastTarget));
  reg.field("outlineColor", static_cast<Color T::*>(&Text::outlineColor));
  reg.field("outlineWidth", static_cast<float T::*>(&Text::outlineWidth));
}
}  // namespace

SL_REGISTER_COMPONENT_AS(UiImage, "Image") { describeImage(reg); }

SL_REGISTER_COMPONENT(RectTransform) {
  reg.field("anchorMin", &RectTransform::anchorMin);
  reg.field("anchorMax", &RectTransform::anchorMax);
  reg.field("pivot", &RectTransform::pivot);
  reg.field("size", &RectTransform::size);
}

SL_REGISTER_COMPONENT(Canvas) {
  reg.field("referenceWidth", &Canvas::referenceWidth);
  reg.field("referenceHeight", &Canvas::referenceHeight);
  reg.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  reg.field("sortOrder", &Canvas::sortOrder);
  reg.field("minLayoutWidth", &Canvas::minLayoutWidth);
  reg.field("minLayoutHeight", &Canvas::minLayoutHeight);
}

SL_REGISTER_COMPONENT(Panel) { describeImage(reg); }

SL_REGISTER_COMPONENT(Text) { describeText(reg); }

SL_REGISTER_COMPONENT(RichText) {
  describeText(reg);
  reg.field("linkColor", &RichText::linkColor);
  reg.field("onLinkClicked", &RichText::onLinkClicked);
}

SL_REGISTER_COMPONENT(Button) {
  reg.field("interactable", &Button::interactable);
  reg.field("normalColor", &Button::normalColor);
  reg.field("pressedColor", &Button::pressedColor);
  reg.field("disabledColor", &Button::disabledColor);
  reg.field("onClick", &Button::onClick);
  reg.field("onPress", &Button::onPress);
  reg.field("onRelease", &Button::onRelease);
  reg.op("click", &Button::click);
}

SL_REGISTER_COMPONENT(Slider) {
  // Bound to the raw field, which value() clamps on reading and onCreate() clamps in place without
  // raising onValueChanged.
  reg.field("value", &Slider::current);
  reg.field("minValue", &Slider::minValue);
  reg.field("maxValue", &Slider::maxValue);
  reg.field("wholeNumbers", &Slider::wholeNumbers);
  reg.field("interactable", &Slider::interactable);
  reg.field("trackColor", &Slider::trackColor);
  reg.field("fillColor", &Slider::fillColor);
  reg.field("handleColor", &Slider::handleColor);
  reg.field("onValueChanged", &Slider::onValueChanged);
  reg.op("setValue", &Slider::setValue);
}

}  // namespace sl
