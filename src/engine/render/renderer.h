#pragma once
// The rendering subsystem: it keeps the lists of cameras, renderers and lights, the scene's
// look (sky, sun, fog), the quality settings, and draws each frame once a GL context exists.
// Without one (headless) every call still works and only the drawing is skipped.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/subsystem.h"

namespace sl {

class Engine;
class Camera;
class Light;
class Material;
class MeshRenderer;
class Object;

// One row of the quality table.
struct QualityPreset {
  const char* name;
  int shadowMapSize;       // 0: no shadows
  float resolutionScale;   // 3D scene drawn at this fraction of the window, then scaled up
  int maxParticles;        // per particle system
  float fogDistanceScale;  // fog density multiplier (lower levels fog earlier to hide far clip)
  bool softShadows;        // four-sample shadow edges instead of one
};

class Renderer : public Subsystem {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer() override;

  // --- quality ---
  static constexpr int kQualityLevels = 6;  // 0 .. 5
  static const QualityPreset& preset(int level);
  // Out-of-range levels are clamped. applyExpensiveChanges is accepted for the game's calls;
  // every change here is cheap enough to apply at once.
  void setQualityLevel(int level, bool applyExpensiveChanges = true);
  int qualityLevel() const { return quality_; }
  const QualityPreset& quality() const { return preset(quality_); }
  // 0: no vertical sync (the frame driver caps at 60 fps), 1: every blank, 2: every second.
  void setVSyncCount(int n);
  int vSyncCount() const { return vsync_; }
  // The anti-aliasing value as the game sets it (kept as given, 0 to 8), and the multisample
  // count it means: 0 and 1 are off, others round down to 2, 4 or 8.
  void setAntiAliasing(int value);
  int antiAliasing() const { return antiAliasing_; }
  int multisampleCount() const;

  // --- the scene's look ---
  void setSkyMaterial(Material* m);
  Material* skyMaterial() const;
  void setSun(Light* l);
  Light* sun() const;  // the set sun if enabled, else the first enabled light
  void setFog(bool on) { fog_ = on; }
  bool fog() const { return fog_; }
  void setFogColor(const Color& c) { fogColor_ = c; }
  const Color& fogColor() const { return fogColor_; }
  void setFogDensity(float d) { fogDensity_ = d < 0 ? 0 : d; }
  float fogDensity() const { return fogDensity_; }
  void setAmbient(const Color& c) { ambient_ = c; }
  const Color& ambient() const { return ambient_; }

  // --- registration (components call these) ---
  void add(Camera* c);
  void remove(Camera* c);
  void add(MeshRenderer* r);
  void remove(MeshRenderer* r);
  void add(Light* l);
  void remove(Light* l);
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<MeshRenderer*>& meshRenderers() const { return renderers_; }
  const std::vector<Light*>& lights() const { return lights_; }
  // Meshes uploaded to the GPU now (0 without one): only those of enabled renderers on active
  // objects stay there past the next frame.
  std::size_t gpuMeshCount() const;

  // --- GPU (the window layer calls these once a GL 3.3 context is current) ---
  bool startGpu();
  // Frees the GL objects while the context is still current (before the window goes).
  void stopGpu();
  bool hasGpu() const { return gpu_ != nullptr; }
  void setDrawableSize(int width, int height);
  int drawableWidth() const { return width_; }
  int drawableHeight() const { return height_; }
  // Reads the last drawn frame (rows top to bottom); false without a GPU.
  bool capture(Image& out);
  // A frame whose picture would not change is not drawn again (a still menu then costs next
  // to nothing) and the window does not present it. Benchmarks turn this off.
  void setAlwaysDraw(bool on) { alwaysDraw_ = on; }
  bool alwaysDraw() const { return alwaysDraw_; }
  // Frames whose change lies only in the 3D scene (a drifting camera, a turning model) are
  // drawn at most this many times a second of real time; a change in the UI is drawn at once.
  // 0 (the default, and again after each scene load): every change is drawn.
  void setSceneDrawRate(float perSecond) { sceneDrawRate_ = perSecond > 0 ? perSecond : 0; }
  float sceneDrawRate() const { return sceneDrawRate_; }
  // The 3D scene is drawn at most at this fraction of the window (0.25 to 1) and scaled up
  // under the UI, which keeps its full resolution: a soft backdrop behind menus costs a part of
  // a full-size one. The quality level's own scale applies when it is lower. 1 (the default,
  // and again after each scene load): no limit.
  void setSceneResolutionLimit(float fraction) {
    sceneResolutionLimit_ = fraction >= 1 || std::isnan(fraction) ? 1.0f : fraction < 0.25f ? 0.25f : fraction;
  }
  float sceneResolutionLimit() const { return sceneResolutionLimit_; }
  // A backdrop drawn once and reused (backdrop_cache.h): the renderers under `foreground` are
  // drawn every frame over an off-screen picture of the rest of the scene and the sky, which is
  // drawn again when it changes, or, for a camera that only moves, at most `refreshesPerSecond`
  // times a second. nullptr (the default, and again after each scene load) turns it off.
  void setBackdrop(Object* foreground, float refreshesPerSecond);
  Object* backdropForeground() const { return backdropRoot_.get(); }
  float backdropRate() const { return backdropRate_; }
  // Backdrops drawn since the GPU started (0 without one).
  std::uint64_t backdropDraws() const;
  // The next frame is drawn whatever happens (window exposed or resized, screenshot).
  void invalidate() { invalid_ = true; }
  bool frameDrawn() const { return frameDrawn_; }
  // Draw calls and triangles of the last frame (benchmarks, diagnostics).
  int lastDrawCalls() const { return drawCalls_; }
  long lastTriangles() const { return triangles_; }
  // The renderers whose opaque surfaces the last drawn frame drew, in the order drawn.
  std::vector<const MeshRenderer*> lastOpaqueOrder() const;

  void endFrame() override;
  void sceneUnloaded() override;

  class Gpu;

 private:
  Engine& engine_;
  int quality_ = 3;
  int vsync_ = 0;
  int antiAliasing_ = 0;
  Ref<Material> sky_;
  Ref<Light> sun_;
  bool fog_ = false;
  Color fogColor_{0.7f, 0.75f, 0.8f, 1.0f};
  float fogDensity_ = 0.01f;
  Color ambient_{0.35f, 0.38f, 0.45f, 1.0f};
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
  bool renderersLeft_ = false;  // a renderer was disabled or deactivated since the last frame
  std::vector<Light*> lights_;
  std::unique_ptr<Gpu> gpu_;
  int width_ = 1280, height_ = 720;
  int drawCalls_ = 0;
  long triangles_ = 0;
  bool alwaysDraw_ = false;
  float sceneDrawRate_ = 0;
  float sceneResolutionLimit_ = 1;
  Ref<Object> backdropRoot_;
  float backdropRate_ = 0;
  bool invalid_ = true;
  bool frameDrawn_ = false;
};

// Writes an image as PNG; false (and an error line) on failure.
bool writePng(const Image& image, const std::string& path);

}  // namespace sl
