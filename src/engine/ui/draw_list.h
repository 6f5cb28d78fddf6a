#pragma once
// What the UI hands the renderer each frame: textured, coloured triangles in screen pixels
// (origin bottom-left), in painter's order. The UI builds it; the renderer only draws it.
#include <memory>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace sl {

struct UiVertex {
  float x, y;  // screen pixels, origin bottom-left
  float u, v;  // texture coordinates, (0,0) top-left of the image
  Color color;
};

struct UiBatch {
  std::shared_ptr<const Image> image;  // nullptr: plain colour
  std::vector<UiVertex> triangles;     // three vertices a triangle
};

struct UiDrawList {
  int screenWidth = 0, screenHeight = 0;
  std::vector<UiBatch> batches;
  void clear() { batches.clear(); }
};

// Offered through Engine::provide<UiTextureResidency>() by the renderer while it has a GPU.
// A picture the UI can make again (rendered text) need not keep its pixels once they are
// uploaded; the renderer drops textures not drawn for a while, and a picture whose texture
// is gone must come with its pixels again.
class UiTextureResidency {
 public:
  virtual ~UiTextureResidency() = default;
  // Whether the picture, at its version, has a texture: its pixels are not read again then.
  virtual bool resident(const Image& image) const = 0;
};

// Offered through Engine::provide<UiDrawProvider>() by whatever builds the UI.
class UiDrawProvider {
 public:
  virtual ~UiDrawProvider() = default;
  virtual void buildDrawList(UiDrawList& out, int screenWidth, int screenHeight) = 0;
};

}  // namespace sl
