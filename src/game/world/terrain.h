#pragma once
// The ground a level is ridden on: a side-view strip under a polyline of top-edge points,
// drawn as a lighter surface band over a darker body, and solid: one convex piece per segment,
// reaching down to the floor and overlapping its neighbours, so a body does not slip between
// pieces or through a thin shell.
#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/mesh.h"

namespace sl {
class Material;
class MeshCollider;
class MeshRenderer;
}  // namespace sl

namespace sl::game {

class Terrain : public Component {
 public:
  // Scene fields.
  std::vector<Vec3> points;   // x, y of the top edge, left to right with x increasing; z ignored
  float bottom = -10.0f;      // y of the body's floor
  float depth = 8.0f;         // extent along z, centred on 0
  float surfaceDepth = 0.5f;  // thickness of the surface band along the top edge
  Ref<Material> surfaceMaterial;
  Ref<Material> bodyMaterial;
  bool solid = true;      // static collider, one convex piece per segment
  float friction = 1.0f;  // of the collider pieces (the practice ground's grip)

  // Builds the mesh and the collider pieces again from the fields (after changing them at
  // run time). Bad points (fewer than two, x not increasing, not finite, a point at or below
  // bottom) throw ContentError naming the object and the field; nothing is built then.
  void rebuild();

  // y of the top edge at local x, interpolated between points (the end heights beyond them).
  float heightAt(float x) const;
  // Whether local x lies over the ground (between the first and last point).
  bool covers(float x) const;
  float minX() const { return points.empty() ? 0.0f : points.front().x; }
  float maxX() const { return points.empty() ? 0.0f : points.back().x; }

  // What rebuild made: the renderer (surface, body) and the collider pieces, one per segment.
  MeshRenderer* renderer() const { return renderer_.get(); }
  const std::vector<Ref<MeshCollider>>& pieces() const { return pieces_; }

  void onCreate() override;
  void onFieldsApplied() override;

  // The drawn strip: submesh 0 the surface (the top face and the band on the front and back
  // faces), submesh 1 the body (front and back below the band, the two end walls). Texture
  // coordinates run in metres / 4 so one texture repeat covers 4 m at textureScale 1; the
  // band's v runs 0 at the top edge to 1 at its lower edge, and the top face uses v 0.05-0.45.
  static MeshData buildMesh(const std::vector<Vec3>& points, float bottom, float depth, float surfaceDepth);

 private:
  void validate() const;
  std::vector<Vec3> pieceOutline(std::size_t segment) const;
  Ref<MeshRenderer> renderer_;
  std::vector<Ref<MeshCollider>> pieces_;
  bool built_ = false;
};

}  // namespace sl::game
