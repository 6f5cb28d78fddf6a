/*
 * Works out by plain pinhole projection what a camera shows: the pixel box around an object's
 * meshes, and the reach of the picture along x at a given depth.
 */
#include "game/riding/camera_framing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace sl::game {

namespace {
// Pixels per unit of x / z: a 90 degree field of view and h = 720 give 360.
float focal(const Camera& camera, int h) {
  return 0.5f * static_cast<float>(h) / std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
}
}  // namespace

ScreenBox screenBoxOf(Object& root, const Camera& camera, int w, int h) {
  ScreenBox box;
  const Transform& eye = camera.object().transform();
  const float f = focal(camera, h);
  for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>()) {
    if (!r->enabled()) continue;
    const auto mesh = r->meshData();
    if (!mesh) continue;
    const Transform& t = r->object().transform();
    for (const MeshVertex& v : mesh->vertices) {
      const Vec3 c = eye.inverseTransformPoint(t.transformPoint({v.px, v.py, v.pz}));
      // Points at or before the near plane are dropped, as dividing by a tiny or negative z would
      // throw the box far off.
      if (c.z <= camera.nearClip) continue;
      // The camera looks along +z with +x to the right of the picture and +y up.
      const float sx = 0.5f * static_cast<float>(w) + f * c.x / c.z;
      const float sy = 0.5f * static_cast<float>(h) - f * c.y / c.z;
      if (!box.valid) {
        // The first point seeds the box; starting from the zeros would stretch it to the top-left
        // corner.
        box = {sx, sy, sx, sy, true};
      } else {
        box.minX = std::min(box.minX, sx);
        box.maxX = std::max(box.maxX, sx);
        box.minY = std::min(box.minY, sy);
        box.maxY = std::max(box.maxY, sy);
      }
    }
  }
  return box;
}

// Uses the camera's position but not its rotation, so it holds for a view straight along +z. With
// the eye at x = 4, depth 10, 90 degrees and aspect 1.5, the half width is 15 and fromX = 0 gives
// 19.
float visibleAheadOf(const Camera& camera, float aspect, float fromX, float planeZ) {
  const Vec3 eye = camera.object().transform().position();
  const float depth = planeZ - eye.z;
  const float halfWidth = depth * std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f) * aspect;
  return eye.x + halfWidth - fromX;
}

}  // namespace sl::game
