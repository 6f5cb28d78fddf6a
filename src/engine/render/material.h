#pragma once
// A surface look: colour, optional texture with offset and scale, transparency. Materials are
// components on scene objects (a "Materials" holder object is the usual place) so that scene
// files and gameplay fields can reference them by path; renderers and the sky point at them.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/field_types.h"

namespace sl {

class Material : public Component {
 public:
  Color color{1, 1, 1, 1};
  AssetRef texture;             // picture under assets/ (PNG...), multiplied by color
  Vec3 textureOffset{0, 0, 0};  // x, y in texture units (the main texture offset)
  Vec3 textureScale{1, 1, 0};   // x, y repeats
  bool transparent = false;     // alpha-blended, drawn after opaque surfaces
  bool unlit = false;           // ignores sun and ambient (signs, glow)
  // Used when the material serves as a sky: vertical gradient from horizonColor to color.
  Color horizonColor{0.85f, 0.9f, 1.0f, 1.0f};

  // Run-time setters (gameplay scrolls textures and fades colours).
  void setColor(const Color& c) { color = c; }
  void setTextureOffset(float x, float y) { textureOffset = {x, y, 0}; }
  float textureOffsetX() const { return textureOffset.x; }
  float textureOffsetY() const { return textureOffset.y; }
  void setTransparent(bool on) { transparent = on; }

  // Copies every look field from another material.
  void copyFrom(const Material& o);
};

}  // namespace sl
