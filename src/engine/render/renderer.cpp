/*
 * Holds the scene's look, the quality settings and the lists of cameras, mesh renderers and
 * lights, and passes drawing on to a Gpu object. The lists hold raw pointers, so whatever is added
 * must be removed before it is destroyed. State can be set at any time; startGpu() creates the
 * drawing side, and endFrame() then asks it for a picture and copies its counters back. Without a
 * Gpu the queries return empty or zero results.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/gpu.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace sl {

namespace {
// Levels 1 to 4 are the ones the game picks; 0 and 5 bracket them. On a software renderer
// the fill rate is what costs, so the low levels trade resolution and the high ones shadows.
// Only from about 0.6 of the window down does the scaled copy cost less than it saves.
const QualityPreset kPresets[Renderer::kQualityLevels] = {
    {"Fastest", 0, 0.4f, 50, 1.5f, false},       {"Fast", 0, 0.6f, 100, 1.2f, false},
    {"Simple", 0, 1.0f, 250, 1.0f, false},       {"Good", 512, 1.0f, 500, 1.0f, false},
    {"Beautiful", 1024, 1.0f, 1000, 1.0f, true}, {"Fantastic", 2048, 1.0f, 4000, 1.0f, true},
};
}  // namespace

Renderer::Renderer(Engine& engine) : engine_(engine) {}
// Defined here because destroying the unique_ptr needs the complete Gpu type, which the header
// only declares.
Renderer::~Renderer() = default;

// Any int is accepted: -1 gives "Fastest" and 9 gives "Fantastic".
const QualityPreset& Renderer::preset(int level) { return kPresets[std::clamp(level, 0, kQualityLevels - 1)]; }

void Renderer::setQualityLevel(int level, bool /*applyExpensiveChanges*/) {
  int clamped = std::clamp(level, 0, kQualityLevels - 1);
  if (clamped != level)
    log::info("quality level " + std::to_string(level) + " out of range, using " + std::to_string(clamped));
  if (clamped != quality_)
    log::info(std::string("quality level ") + std::to_string(clamped) + " (" + preset(clamped).name + ")");
  quality_ = clamped;
}

void Renderer::setVSyncCount(int n) { vsync_ = std::clamp(n, 0, 4); }

void Renderer::setAntiAliasing(int value) { antiAliasing_ = std::clamp(value, 0, 8); }

// For example, 7 gives 4 and 3 gives 2.
int Renderer::multisampleCount() const {
  // Multisampling comes in powers of two; 1 means "off" like 0.
  return antiAliasing_ >= 8 ? 8 : antiAliasing_ >= 4 ? 4 : antiAliasing_ >= 2 ? 2 : 0;
}

void Renderer::setSkyMaterial(Material* m) { sky_ = m ? m->refAs<Material>() : Ref<Material>(); }
Material* Renderer::skyMaterial() const { return sky_.get(); }
void Renderer::setSun(Light* l) { sun_ = l ? l->refAs<Light>() : Ref<Light>(); }
// A set sun that is disabled stays stored, so it takes over again once enabled; until then the
// earliest added active light stands in.
Light* Renderer::sun() const {
  if (Light* l = sun_.get(); l && l->isActiveAndEnabled()) return l;
  for (Light* l : lights_)
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

template <class T>
static void addUnique(std::vector<T*>& v, T* p) {
  // Adding a pointer twice keeps its first position, which matters for lights because sun() takes
  // the first active one.
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

void Renderer::add(Camera* c) { addUnique(cameras_, c); }
void Renderer::remove(Camera* c) { std::erase(cameras_, c); }
void Renderer::add(MeshRenderer* r) { addUnique(renderers_, r); }
void Renderer::remove(MeshRenderer* r) {
  std::erase(renderers_, r);
  renderersLeft_ = true;
}
void Renderer::add(Light* l) { addUnique(lights_, l); }
void Renderer::remove(Light* l) { std::erase(lights_, l); }

// gpu_ is assigned only after init() succeeds, so a failure leaves hasGpu() false and a later call
// starts afresh.
bool Renderer::startGpu() {
  if (gpu_) return true;
  auto g = std::make_unique<Gpu>(engine_, *this);
  if (!g->init()) return false;
  gpu_ = std::move(g);
  return true;
}

void Renderer::stopGpu() { gpu_.reset(); }

// A 0 by 0 window is stored as 1 by 1, so neither size can be a zero divisor.
void Renderer::setDrawableSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

std::vector<const MeshRenderer*> Renderer::lastOpaqueOrder() const {
  return gpu_ ? gpu_->opaqueOrder() : std::vector<const MeshRenderer*>{};
}

std::size_t Renderer::gpuMeshCount() const { return gpu_ ? gpu_->meshCount() : 0; }

void Renderer::setBackdrop(Object* foreground, float refreshesPerSecond) {
  backdropRoot_ = foreground ? foreground->ref() : Ref<Object>();
  backdropRate_ = refreshesPerSecond > 0 ? refreshesPerSecond : 0;
}

std::uint64_t Renderer::backdropDraws() const { return gpu_ ? gpu_->backdropDraws() : 0; }

bool Renderer::capture(Image& out) { return gpu_ && gpu_->capture(out); }

void Renderer::endFrame() {
  frameDrawn_ = false;
  // Returning here leaves invalid_ set, so a pending request still forces the first frame drawn
  // after the GPU starts.
  if (!gpu_) return;
  frameDrawn_ = gpu_->drawFrame(alwaysDraw_ || invalid_);
  invalid_ = false;
  drawCalls_ = gpu_->drawCalls();
  triangles_ = gpu_->triangles();
}

void Renderer::sceneUnloaded() {
  // A new scene brings its own look; until it does, fall back to the defaults.
  sky_.reset();
  sun_.reset();
  fog_ = false;
  // The same values as the member initialisers in the header; change both together. Quality, vsync
  // and anti-aliasing are kept across scenes.
  fogColor_ = {0.7f, 0.75f, 0.8f, 1.0f};
  fogDensity_ = 0.01f;
  ambient_ = {0.35f, 0.38f, 0.45f, 1.0f};
  sceneDrawRate_ = 0;
  sceneResolutionLimit_ = 1;
  backdropRoot_.reset();
  backdropRate_ = 0;
  if (gpu_) gpu_->releaseSceneResources();
}

}  // namespace sl
