#pragma once
// A scene's look: sky material, sun, fog and ambient light. When it is enabled it hands its
// values to the renderer; gameplay changes the look afterwards through the Renderer
// (setSkyMaterial, setSun, setFogColor...).
#include "engine/core/component.h"
#include "engine/render/light.h"
#include "engine/render/material.h"

namespace sl {

class RenderSettings : public Component {
 public:
  Ref<Material> skyMaterial;  // vertical gradient horizonColor -> color
  Ref<Light> sun;             // none: the first enabled light
  bool fog = false;
  Color fogColor{0.7f, 0.75f, 0.8f, 1.0f};
  float fogDensity = 0.01f;  // exponential squared fog
  Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
  // A scene may start at a quality level or multisample count of its own; -1 keeps the
  // current one (the game applies the player's choice itself).
  int qualityLevel = -1;
  int antiAliasing = -1;

  void onEnable() override;
};

}  // namespace sl
