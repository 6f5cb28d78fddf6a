// Scene registration and the CPU side of the rendering components.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/scene/registry.h"

namespace sl {

// --- Material ---
void Material::copyFrom(const Material& o) {
  // Fields are copied one by one, so a new Material field has to be added here as well as in the
  // registration below, or private copies lose it.
  color = o.color;
  texture = o.texture;
  textureOffset = o.textureOffset;
  textureScale = o.textureScale;
  transparent = o.transparent;
  unlit = o.unlit;
  horizonColor = o.horizonColor;
}

SL_REGISTER_COMPONENT(Material) {
  reg.field("color", &Material::color)
      .field("texture", &Material::texture)
      .field("textureOffset", &Material::textureOffset)
      .field("textureScale", &Material::textureScale)
      .field("transparent", &Material::transparent)
      .field("unlit", &Material::unlit)
      .field("horizonColor", &Material::horizonColor);
}

// --- MeshRenderer ---
void MeshRenderer::setMaterial(Material* m) {
  // Replaces the whole list, and null leaves it empty. Forgetting the instance makes the next
  // material() call copy the new shared material.
  materials.clear();
  if (m) materials.push_back(m->refAs<Material>());
  instance_.reset();
}

void MeshRenderer::setMaterial(std::size_t index, Material* m) {
  // Growing the list fills the gap with empty references: index 2 on an empty list gives three
  // slots, of which 0 and 1 stay empty.
  if (materials.size() <= index) materials.resize(index + 1);
  materials[index] = m ? m->refAs<Material>() : Ref<Material>();
  // The private copy lives in slot 0, so changes to other slots leave it valid.
  if (index == 0) instance_.reset();
}

// Gives the caller a material that can be changed without affecting other users of the shared one.
// The first call adds a copy to this object and puts it in slot 0; later calls return it while it
// is still there. If slot 0 was changed since, a new copy is made.
Material* MeshRenderer::material() {
  if (instance_ && !materials.empty() && materials[0] == instance_.get()) return instance_.get();
  auto* copy = object().addComponent<Material>();
  if (Material* shared = sharedMaterial()) copy->copyFrom(*shared);
  instance_ = copy->refAs<Material>();
  if (materials.empty())
    materials.push_back(instance_);
  else
    materials[0] = instance_;
  return copy;
}

// Builds the mesh on first use and keeps it. A builder wins over the mesh name, and an unknown
// name is logged and drawn as a box. The version goes up with each build, which the renderer's
// frame signature picks up.
std::shared_ptr<const MeshData> MeshRenderer::meshData() {
  if (!mesh_) {
    if (builder_) {
      MeshData built = builder_();
      built.shrinkToFit();
      mesh_ = std::make_shared<MeshData>(std::move(built));
    } else if (mesh == "profile") {
      mesh_ = std::make_shared<MeshData>(meshes::extrudedProfile(profile, depth));
    } else if (mesh == "lathe") {
      mesh_ = std::make_shared<MeshData>(meshes::lathe(profile, segments));
    } else {
      mesh_ = meshes::primitive(mesh);
      if (!mesh_) {
        log::error(object().path() + ": MeshRenderer: unknown mesh \"" + mesh + "\", drawing a box");
        mesh_ = meshes::primitive("box");
      }
    }
    ++meshVersion_;
  }
  return mesh_;
}

void MeshRenderer::setMeshData(std::shared_ptr<const MeshData> m) {
  mesh_ = std::move(m);
  builder_ = nullptr;
  // A mesh handed in cannot be made again from the fields, so this flag keeps releaseMesh from
  // dropping it.
  meshGiven_ = mesh_ != nullptr;
  ++meshVersion_;
}

void MeshRenderer::setMeshBuilder(std::function<MeshData()> build) {
  // The builder is only stored here; it runs at the next meshData call, and again after
  // releaseMesh has dropped its result.
  mesh_.reset();
  builder_ = std::move(build);
  meshGiven_ = false;
  ++meshVersion_;
}

void MeshRenderer::releaseMesh() {
  if (!meshGiven_) mesh_.reset();
}

void MeshRenderer::onFieldsApplied() {
  // The shape fields may have changed, so the cached mesh is dropped even if it was handed in. A
  // stored builder stays and still takes precedence.
  mesh_.reset();
  meshGiven_ = false;
  ++meshVersion_;
}

void MeshRenderer::onEnable() { engine().system<Renderer>().add(this); }
void MeshRenderer::onDisable() { engine().system<Renderer>().remove(this); }

SL_REGISTER_COMPONENT(MeshRenderer) {
  reg.field("mesh", &MeshRenderer::mesh)
      .field("profile", &MeshRenderer::profile)
      .field("depth", &MeshRenderer::depth)
      .field("segments", &MeshRenderer::segments)
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows);
}

// --- Camera ---
Camera* Camera::mainCamera(Engine& engine) {
  // Without a renderer there is no camera list to search, hence the lookup that may return null.
  auto* r = engine.findSystem<Renderer>();
  if (!r) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : r->cameras()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->isMain) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::onEnable() { engine().system<Renderer>().add(this); }
void Camera::onDisable() { engine().system<Renderer>().remove(this); }

SL_REGISTER_COMPONENT(Camera) {
  reg.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("clearToSky", &Camera::clearToSky)
      .field("clearColor", &Camera::clearColor)
      .field("main", &Camera::isMain)
      .op("setFarClip", &Camera::setFarClip);
}

// --- Light ---
Vec3 Light::direction() const { return transform().forward().normalized(); }
void Light::onEnable() { engine().system<Renderer>().add(this); }
void Light::onDisable() { engine().system<Renderer>().remove(this); }

SL_REGISTER_COMPONENT(Light) {
  reg.field("color", &Light::color).field("intensity", &Light::intensity).field("shadows", &Light::shadows);
}

// --- RenderSettings ---
void RenderSettings::onEnable() {
  // The settings are pushed once, on enabling; a field changed later does not reach the renderer
  // until the component is enabled again.
  auto& r = engine().system<Renderer>();
  r.setSkyMaterial(skyMaterial.get());
  r.setSun(sun.get());
  r.setFog(fog);
  r.setFogColor(fogColor);
  r.setFogDensity(fogDensity);
  r.setAmbient(ambient);
  // Negative values leave the renderer's own setting alone. Anti-aliasing is set after the quality
  // level, so it has the last word.
  if (qualityLevel >= 0) r.setQualityLevel(qualityLevel);
  if (antiAliasing >= 0) r.setAntiAliasing(antiAliasing);
}

SL_REGISTER_COMPONENT(RenderSettings) {
  reg.field("skyMaterial", &RenderSettings::skyMaterial)
      .field("sun", &RenderSettings::sun)
      .field("fog", &RenderSettings::fog)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogDensity", &RenderSettings::fogDensity)
      .field("ambient", &RenderSettings::ambient)
      .field("qualityLevel", &RenderSettings::qualityLevel)
      .field("antiAliasing", &RenderSettings::antiAliasing);
}

}  // namespace sl
