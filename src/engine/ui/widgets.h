#pragma once
// Screen-space widgets. A Canvas is the root of a widget tree; every object under it may carry
// a RectTransform that places it inside its parent's rectangle. Units are canvas units: pixels
// of the canvas's reference resolution, scaled to the screen by the Canvas. See docs/ui.md.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/image.h"
#include "engine/core/math.h"
#include "engine/scene/field_types.h"

namespace sl {

class Object;
class UiSystem;

// A rectangle in screen pixels, origin bottom-left.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  float centerX() const { return x + w * 0.5f; }
  float centerY() const { return y + h * 0.5f; }
};

// Placement inside the parent's rectangle. Only x and y of the vectors are used.
// The anchored position is the object's own local position (x, y): moving or tweening the
// transform moves the widget. Local scale (x, y) scales the rectangle about its pivot.
class RectTransform : public Component {
 public:
  Vec3 anchorMin{0.5f, 0.5f, 0};  // fraction of the parent rectangle
  Vec3 anchorMax{0.5f, 0.5f, 0};
  Vec3 pivot{0.5f, 0.5f, 0};  // fraction of this rectangle that sits at the anchored position
  Vec3 size{100, 100, 0};     // canvas units, added to the anchors' span (stretch: 0 fills)
};

// The root of a widget tree: scales the reference resolution to the screen.
class Canvas : public Component {
 public:
  float referenceWidth = 1280;
  float referenceHeight = 720;
  // 0 matches the screen width, 1 the height; between blends (logarithmically).
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;  // higher draws later (on top) and is hit first

  // The smallest canvas (units) this tree is laid out for. A tree drawn compactly enough for the
  // largest UI scale on the smallest window says so with smaller values, and grows fully there.
  float minLayoutWidth = kMinLayoutWidth;
  float minLayoutHeight = kMinLayoutHeight;

  // Screen pixels per canvas unit for a screen of the given size, times the player's UI scale.
  // Growing is held back where it would leave less than minLayoutWidth x minLayoutHeight units
  // on the screen, so nothing is pushed off it.
  float scaleFactor(int screenWidth, int screenHeight, float userScale = 1.0f) const;
  static constexpr float kMinLayoutWidth = 1024;
  static constexpr float kMinLayoutHeight = 620;

  void onEnable() override;
  void onDisable() override;
};

enum class FillMethod { None, Horizontal, Radial };

// A coloured, optionally textured rectangle ("Image" in scene files). fillAmount cuts it
// horizontally (from the left) or radially (clockwise from the top) when a fill method is set.
class UiImage : public Component {
 public:
  Color color{1, 1, 1, 1};
  AssetRef picture;                 // any image file under assets/; empty: plain colour
  std::string fillMethod = "none";  // "none", "horizontal" or "radial"
  bool raycastTarget = true;        // blocks pointers to widgets behind it
  float fill = 1;                   // scene field "fillAmount"; use fillAmount()/setFillAmount()

  float fillAmount() const;
  void setFillAmount(float v);
  FillMethod method() const;
  void setColor(const Color& c) { color = c; }
  // The loaded picture (nullptr: plain colour, or a file that failed to load).
  std::shared_ptr<const Image> pictureImage();

 private:
  std::string loadedPath_;
  std::shared_ptr<const Image> loaded_;
};

// A panel is an image used as a background or a screen; separate for readable scenes.
class Panel : public UiImage {};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
// "UpperLeft" ... "LowerRight" (letter case ignored); MiddleCenter when unknown.
TextAnchor textAnchorFromName(const std::string& name);

// A text label rendered with the UI font. The rendering is cached until the text, size,
// font, wrap width or screen scale changes; colour changes do not re-render.
class Text : public Component {
 public:
  std::string text;
  int fontSize = 24;  // canvas units
  Color color{1, 1, 1, 1};
  std::string alignment = "MiddleCenter";
  bool bold = false;
  bool wrap = true;  // wrap at the rectangle's width
  AssetRef font;     // empty: the system's DejaVu Sans
  bool raycastTarget = false;
  // A ring of this colour around the glyphs keeps light words readable over a light sky.
  // Alpha 0 (the default) draws none; its alpha fades with the text's own.
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 2.0f;  // canvas units

  void setText(std::string t) { text = std::move(t); }
  // Size in canvas units of the laid-out text (for tests and layout checks); needs the font.
  float preferredWidth();
  float preferredHeight();

  ~Text() override;
  struct Cache;
  std::shared_ptr<Cache> cache_;  // owned by the UI; opaque here
};

// A text with inline links: <link="name">shown words</link>. A click on a link's words stores
// the name in lastLinkClicked(), calls the listeners with it and raises onLinkClicked.
class RichText : public Text {
 public:
  Color linkColor{0.35f, 0.6f, 1.0f, 1.0f};
  Event onLinkClicked;

  RichText() { raycastTarget = true; }
  const std::string& lastLinkClicked() const { return lastLink_; }
  void addLinkListener(std::function<void(const std::string&)> fn) { linkListeners_.push_back(std::move(fn)); }
  // Raises the click of a named link as if the player had tapped it.
  void clickLink(const std::string& name);
  // Names of the links in the text, in order.
  std::vector<std::string> linkNames() const;

 private:
  std::string lastLink_;
  std::vector<std::function<void(const std::string&)>> linkListeners_;
};

// A pressable widget. Hit area: its rectangle. It tints the Image on its own object with
// normalColor, pressedColor or disabledColor. Its first child is its marker (selection or lock).
class Button : public Component {
 public:
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Event onClick;    // released over the button after a press on it
  Event onPress;    // a pointer went down on it
  Event onRelease;  // the pointer that pressed it went up (anywhere)

  Object* marker() const;
  bool pressed() const { return pressCount_ > 0; }

  void addClickListener(std::function<void()> fn) { clickListeners_.push_back(std::move(fn)); }
  void addPressListener(std::function<void()> fn) { pressListeners_.push_back(std::move(fn)); }
  void addReleaseListener(std::function<void()> fn) { releaseListeners_.push_back(std::move(fn)); }
  void removeAllListeners();

  // What a pointer does (the UI calls these; tests and scripts may too).
  void press();
  void release(bool over);
  void click();

 private:
  int pressCount_ = 0;
  std::vector<std::function<void()>> clickListeners_, pressListeners_, releaseListeners_;
};

// A horizontal slider, drawn as a track, a fill and a handle. Dragging sets the value from
// the pointer's x; onValueChanged passes the new value to ops taking a float.
class Slider : public Component {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  Color trackColor{0.2f, 0.2f, 0.2f, 1};
  Color fillColor{0.3f, 0.7f, 1.0f, 1};
  Color handleColor{1, 1, 1, 1};
  Event onValueChanged;
  float current = 0;  // scene field "value"; use value()/setValue()

  float value() const { return clampValue(current); }
  float normalizedValue() const;
  // Clamps (and rounds for whole numbers); raises onValueChanged when the value changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  void addValueChangedListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }

  void onCreate() override { setValueWithoutNotify(current); }

 private:
  float clampValue(float v) const;
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace sl
