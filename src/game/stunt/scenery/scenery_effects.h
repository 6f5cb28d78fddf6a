#pragma once
// Scenery that animates itself: a fading UI image, spinning props, a scrolling waterfall and
// side stones that take the look of the world being played.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace sl {
class Material;
class UiImage;
}  // namespace sl

namespace sl::game {

// Eases the image's opacity toward targetAlpha at FadeRate per second.
class Fade : public Component {
 public:
  float FadeRate = 0;
  Ref<UiImage> image;
  float targetAlpha = 0;

  void FadeOut() { targetAlpha = 0; }
  void FadeIn() { targetAlpha = 1; }
  void onFirstFrame() override;
  void onFrame() override;
};

// Spins about the world y axis at 100 degrees per second, keeping its starting x and z angles.
class Rotate : public Component {
 public:
  Vec3 angle;
  void onFirstFrame() override;
  void onFrame() override;
};

// Stands upright and turns about y by 0.1 degree every frame.
class rotatingyaxis : public Component {
 public:
  float x = 0;
  void onFrame() override;
};

// Scrolls its own material's texture vertically at speed texture units per second.
class WaterFall_Texture : public Component {
 public:
  float speed = 0;
  Ref<Material> mat;
  void onFirstFrame() override;
  void onFrame() override;
};

// One frame after creation, gives the renderer the material set of GameConstant::area.
class SideStoneMatChange : public Component {
 public:
  std::vector<Ref<Material>> forest, desert, snow;
  std::vector<Ref<Material>> mats;  // the renderer's materials before the change
  void onCreate() override;

 private:
  Routine change();
};

}  // namespace sl::game
