/*
 * Drives small scenery effects, mostly by changing a colour, rotation or texture offset each
 * frame. Fade, Rotate and WaterFall_Texture first read their starting state from their own object
 * in onFirstFrame, and onFrame works from that. SideStoneMatChange instead acts once, from a
 * routine started in onCreate.
 */
#include "game/stunt/scenery/scenery_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "game/state/game_constant.h"

namespace sl::game {

SL_REGISTER_COMPONENT(Fade) {
  reg.field("FadeRate", &Fade::FadeRate)
      .field("image", &Fade::image)
      .field("targetAlpha", &Fade::targetAlpha)
      .op("FadeOut", &Fade::FadeOut)
      .op("FadeIn", &Fade::FadeIn);
}
SL_REGISTER_COMPONENT(Rotate) { reg.field("angle", &Rotate::angle); }
SL_REGISTER_COMPONENT(rotatingyaxis) { reg.field("x", &rotatingyaxis::x); }
SL_REGISTER_COMPONENT(WaterFall_Texture) {
  reg.field("speed", &WaterFall_Texture::speed).field("mat", &WaterFall_Texture::mat);
}
SL_REGISTER_COMPONENT(SideStoneMatChange) {
  reg.field("forest", &SideStoneMatChange::forest)
      .field("desert", &SideStoneMatChange::desert)
      .field("snow", &SideStoneMatChange::snow)
      .field("mats", &SideStoneMatChange::mats);
}

void Fade::onFirstFrame() {
  UiImage* img = object().getComponent<UiImage>();
  image = img ? img->refAs<UiImage>() : Ref<UiImage>();
  if (!img) {
    log::error("Error: No image on " + object().name);
    return;
  }
  // Replaces any targetAlpha set earlier with the current opacity, so the image holds still until
  // FadeIn or FadeOut is called after this.
  targetAlpha = img->color.a;
}

void Fade::onFrame() {
  UiImage* img = image.get();
  if (!img) return;
  Color c = img->color;
  if (std::fabs(c.a - targetAlpha) <= 0.0001f) return;
  // Closes a share of the remaining gap: FadeRate 5 at 0.02 s moves 10% of it. The cap at 1 makes
  // a long frame land on the target instead of overshooting.
  c.a += (targetAlpha - c.a) * std::min(1.0f, FadeRate * engine().time().deltaTime);
  img->setColor(c);
}

void Rotate::onFirstFrame() { angle = transform().eulerAngles(); }

void Rotate::onFrame() {
  // Accumulated in the field rather than read back from the transform, so x and z keep exactly
  // their starting values.
  angle.y += 100.0f * engine().time().deltaTime;
  transform().setEulerAngles(angle);
}

void rotatingyaxis::onFrame() {
  transform().setEulerAngles({0, x, 0});
  x += 0.1f;
}

void WaterFall_Texture::onFirstFrame() {
  if (auto* r = object().getComponent<MeshRenderer>()) mat = r->material()->refAs<Material>();
}

void WaterFall_Texture::onFrame() {
  Material* m = mat.get();
  if (!m) return;
  // The horizontal offset is set to 0 each frame; only the vertical one accumulates.
  m->setTextureOffset(0, m->textureOffsetY() + speed * engine().time().deltaTime);
}

void SideStoneMatChange::onCreate() { startRoutine(change()); }

Routine SideStoneMatChange::change() {
  co_await waitSeconds(0);
  MeshRenderer* r = object().getComponent<MeshRenderer>();
  if (!r) co_return;
  mats = r->sharedMaterials();
  switch (GameConstant::area) {
    case 0: r->setMaterials(forest); break;
    case 1: r->setMaterials(desert); break;
    case 2: r->setMaterials(snow); break;
    // For an area other than 0, 1 or 2 the renderer keeps the materials it had.
    default: break;
  }
}

}  // namespace sl::game
