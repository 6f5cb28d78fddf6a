#pragma once
// Owns the canvases: lays out their widgets, routes pointers and touches to buttons, sliders
// and links, and builds the draw list the renderer paints over the 3D scene.
#include <map>
#include <string>
#include <vector>

#include "engine/core/subsystem.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/screen_notice.h"
#include "engine/ui/widgets.h"

namespace sl {

class Engine;
class Object;
class Component;

// What a point on the screen hits: the topmost raycast target, and the widget that reacts
// to it (the nearest Button, Slider or RichText on it or above it), if any.
struct UiHit {
  Object* object = nullptr;     // the topmost target under the point (may be a blocking panel)
  Component* widget = nullptr;  // Button, Slider or RichText that would receive the pointer
};

// The player's UI size in percent of the designed size, kept in the settings store.
inline constexpr const char* kUiScaleKey = "UI Scale";
inline constexpr int kUiScaleMin = 80, kUiScaleMax = 150, kUiScaleDefault = 100;
// 1: the colours that tell states apart are drawn in a palette safe for red-green colour blindness.
inline constexpr const char* kColourSafeKey = "Colour Safe";

// A widget colour as drawn in the colour-safe palette: greens turn blue and reds turn amber
// (blue against amber stays apart for every red-green deficiency); other colours are kept.
Color colourSafe(const Color& c);

class UiSystem : public Subsystem, public UiDrawProvider {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;

  // Canvases register themselves while enabled.
  void addCanvas(Canvas* c);
  void removeCanvas(Canvas* c);
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  // Screen rectangle of a widget object under a canvas, for a screen of the given size
  // (defaults: the input's screen size). Zero-sized when the object is under no canvas.
  UiRect rectOf(const Object& o, int screenWidth = 0, int screenHeight = 0) const;
  // Where a widget object draws on such a screen: a text's ink (its glyphs' pixels while the
  // UI still holds them, as headless, else its lines' boxes), which may be far smaller than its
  // rectangle; other widgets their rectangle; zero-sized for a text with nothing to draw.
  UiRect drawnRectOf(Object& o, int screenWidth = 0, int screenHeight = 0) const;
  // What the point (pixels, origin bottom-left) hits on the input's screen size.
  UiHit hitTest(float x, float y) const;
  // Screen pixels per canvas unit of the canvas above an object (1 when none).
  float scaleOf(const Object& o) const;
  // The player's UI scale as a factor (the stored percent, clamped to its range; damaged: 1).
  float userScale() const;
  // Screen pixels per canvas unit of a canvas on a screen of the given size, UI scale included.
  float canvasScale(const Canvas& c, int screenWidth, int screenHeight) const;

  // UiDrawProvider
  void buildDrawList(UiDrawList& out, int screenWidth, int screenHeight) override;

  // The plate that tells the player of trouble outside the game (progress not saved).
  ScreenNotice& notice() { return notice_; }

  // Subsystem: pointers and touches are routed after the components' frame step; a store that
  // stopped saving is told on the notice.
  void frameStep() override;
  void sceneUnloaded() override;

 private:
  struct Pressed {
    Ref<Component> widget;
    std::string link;  // RichText: link name under the press
  };
  void routeTouches();
  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::map<int, Pressed> pressed_;  // by touch id
  ScreenNotice notice_;
};

}  // namespace sl
