#pragma once
// The GL side of the renderer (private to the engine): shaders, buffers, textures, passes.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/image.h"
#include "engine/render/backdrop_cache.h"
#include "engine/render/draw_pacer.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"

namespace sl {

class Engine;
struct Mat4;

class Renderer::Gpu : public UiTextureResidency {
 public:
  Gpu(Engine& engine, Renderer& renderer);
  ~Gpu() override;
  // Drawn frames a UI picture's texture outlives its last use (about ten seconds of motion).
  static constexpr std::uint64_t kIdleTextureFrames = 600;
  bool resident(const Image& image) const override;
  bool init();
  // Draws unless the picture would equal the last one drawn, or its change is in the scene only
  // and the scene's draw rate says to wait (and force is off).
  bool drawFrame(bool force);
  bool capture(Image& out);
  void releaseSceneResources();
  int drawCalls() const { return drawCalls_; }
  std::size_t meshCount() const { return meshes_.size(); }
  long triangles() const { return triangles_; }
  const std::vector<const MeshRenderer*>& opaqueOrder() const { return opaqueOrder_; }
  std::uint64_t backdropDraws() const { return backdrop_.draws(); }

 private:
  struct GpuMesh {
    std::weak_ptr<const MeshData> source;
    unsigned vao = 0, vbo = 0, ebo = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // first index, count per submesh
  };
  struct GpuTexture {
    unsigned id = 0;
    std::uint32_t version = 0;
    std::weak_ptr<const Image> source;
    std::uint64_t lastDrawn = 0;  // drawnFrames_ when last used
  };
  struct Target {
    unsigned fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;
    bool complete = false;
  };

  GpuMesh* meshFor(const std::shared_ptr<const MeshData>& m);
  unsigned textureForPath(const std::string& assetPath);
  // 0 when the picture has neither a texture nor pixels to make one.
  unsigned textureForImage(const std::shared_ptr<const Image>& img);
  void evictUnused();  // textures and mesh buffers nothing draws any more
  // Buffers of meshes that no enabled renderer on an active object holds (a level hidden).
  void releaseHiddenMeshes();
  void dropMesh(std::unordered_map<const MeshData*, GpuMesh>::iterator it);
  bool ensureTarget(Target& t, int w, int h, int samples);
  void ensureShadowMap(int size);
  // A frame is a fixed list of named passes (passes() in gl_renderer.cpp) that share a Frame.
  struct Frame;
  struct Pass {
    const char* name;
    bool needsCamera;  // skipped when the scene has no camera
    void (Gpu::*run)(Frame&);
  };
  static const std::array<Pass, 11>& passes();
  void targetPass(Frame& f);
  void clearPass(Frame& f);
  void collectPass(Frame& f);
  void shadowPass(Frame& f);
  void backdropPass(Frame& f);
  void opaquePass(Frame& f);
  void skyPass(Frame& f);
  void transparentPass(Frame& f);
  void particlePass(Frame& f);
  void resolvePass(Frame& f);
  void uiPass(Frame& f);
  void drawParticles(const Mat4& viewProj, const float camRight[3], const float camUp[3], const float camPos[3]);
  void drawUi(int w, int h);
  struct Item;  // a visible mesh renderer
  struct Draw;  // one submesh with its material
  void drawList(const std::vector<Draw>& list);
  // Everything the 3D picture depends on, and the UI's draw list.
  std::uint64_t sceneSignature(int w, int h);
  std::uint64_t uiSignature() const;
  DrawPacer pacer_;
  UiDrawList ui_;
  bool uiBuilt_ = false;

  Engine& engine_;
  Renderer& r_;
  unsigned meshProg_ = 0, flatProg_ = 0, depthProg_ = 0, skyProg_ = 0, particleProg_ = 0, uiProg_ = 0;
  unsigned emptyVao_ = 0;
  unsigned whiteTex_ = 0;
  unsigned streamVao_ = 0, streamVbo_ = 0;
  unsigned uiVao_ = 0, uiVbo_ = 0;
  unsigned shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  int maxSamples_ = 0;
  Target scene_, resolve_, backdropTarget_;
  BackdropCache backdrop_;
  std::array<float, 16> backdropLightVP_{};  // the sun's view the backdrop's shadow map was made with
  std::unordered_map<const MeshData*, GpuMesh> meshes_;
  std::map<std::string, unsigned> pathTextures_;
  std::unordered_map<std::uint64_t, GpuTexture> imageTextures_;
  std::map<std::string, int> uniformCache_;
  std::vector<float> scratch_;
  int drawCalls_ = 0;
  long triangles_ = 0;
  std::vector<const MeshRenderer*> opaqueOrder_;  // of the last drawn frame
  std::uint64_t drawnFrames_ = 0;
};

}  // namespace sl
