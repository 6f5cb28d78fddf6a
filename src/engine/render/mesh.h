#pragma once
// Triangle meshes on the CPU side: primitives of unit size (scaled by the object's transform)
// and 2D profiles extruded along z for ramps and terrain strips.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace sl {

struct MeshVertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  // One index list per submesh. Material i of a renderer draws submesh i; extra materials
  // draw the last submesh again, and submeshes past the last material use the last material.
  std::vector<std::vector<std::uint32_t>> submeshes;
  Vec3 boundsMin, boundsMax;  // local bounds, for culling
  void computeBounds();
  std::size_t triangleCount() const;
  // Drops the spare capacity left by growing the lists (a mesh kept for the level's life).
  void shrinkToFit();
};

namespace meshes {
// Centred at the origin: box 1x1x1, sphere and cylinder of diameter 1 and height 1 (cylinder,
// capsule) along y, plane 1x1 in x-z facing +y. segments sets the roundness.
MeshData box();
MeshData sphere(int segments = 16);
MeshData cylinder(int segments = 20);
MeshData capsule(int segments = 16);
MeshData plane();
// A closed 2D outline in the x-y plane (counter-clockwise, x left to right) extruded from
// z = -depth/2 to +depth/2. Submesh 0: the surfaces along the outline (ramp tops, terrain);
// submesh 1: the front and back caps. Concave outlines are fine if they are y-monotone
// above a flat bottom (ramps, terrain strips: the points of the top edge then the bottom).
MeshData extrudedProfile(const std::vector<Vec3>& outline, float depth);
// A 2D profile revolved around the y axis: points are (radius, y), in order from the bottom
// centre round to the top centre (start and end at radius 0 for a closed solid). Each step
// of the profile is its own band with a flat slope, so cones stacked into a pine keep their
// edges; around the axis it is smooth, with `segments` steps (fewer give a faceted rock).
MeshData lathe(const std::vector<Vec3>& profile, int segments);
// By name: "box", "sphere", "cylinder", "capsule", "plane"; nullptr for anything else.
std::shared_ptr<const MeshData> primitive(const std::string& name);
}  // namespace meshes

}  // namespace sl
