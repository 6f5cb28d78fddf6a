/*
 * Generates triangle meshes procedurally as vertex lists plus index lists per submesh. The shape
 * builders share a few helpers that append vertices and then indices into the same MeshData, so an
 * index counts from the start of the whole vertex list, not from the start of a submesh. Flat
 * faces get vertices of their own to keep edges hard, while surfaces of revolution share vertices
 * around the axis to shade smoothly. Triangles wind counter-clockwise seen from outside, in
 * agreement with the stored normals. Builders end by computing the bounds, and named primitives
 * are built once and then shared.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sl {

// Seeds both corners from the first vertex rather than from zero, so a mesh lying away from the
// origin does not get a box stretched to include it. The result is a snapshot: call this again
// after moving or adding vertices.
void MeshData::computeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = {};
    return;
  }
  boundsMin = boundsMax = {vertices[0].px, vertices[0].py, vertices[0].pz};
  for (auto& v : vertices) {
    boundsMin = {std::min(boundsMin.x, v.px), std::min(boundsMin.y, v.py), std::min(boundsMin.z, v.pz)};
    boundsMax = {std::max(boundsMax.x, v.px), std::max(boundsMax.y, v.py), std::max(boundsMax.z, v.pz)};
  }
}

// Counts from the indices, three per triangle, so vertices shared between triangles do not matter.
// The box has 36 indices and gives 12.
std::size_t MeshData::triangleCount() const {
  std::size_t n = 0;
  for (auto& s : submeshes) n += s.size() / 3;
  return n;
}

void MeshData::shrinkToFit() {
  vertices.shrink_to_fit();
  for (auto& s : submeshes) s.shrink_to_fit();
  submeshes.shrink_to_fit();
}

namespace meshes {
namespace {

// The returned index is the position just filled. Callers keep it to build triangles, so vertices
// must not be reordered or removed afterwards.
std::uint32_t addVertex(MeshData& m, Vec3 p, Vec3 n, float u, float v) {
  m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A quad a-b-c-d, counter-clockwise seen from the side its normal points to.
void addQuad(MeshData& m, std::vector<std::uint32_t>& idx, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, float u0, float v0,
             float u1, float v1) {
  // Four fresh vertices per quad let neighbouring quads hold different normals at the same corner.
  // The two triangles share the diagonal a-c. idx may be a list inside m.submeshes, since only
  // m.vertices grows here.
  auto i0 = addVertex(m, a, n, u0, v0);
  auto i1 = addVertex(m, b, n, u1, v0);
  auto i2 = addVertex(m, c, n, u1, v1);
  auto i3 = addVertex(m, d, n, u0, v1);
  idx.insert(idx.end(), {i0, i1, i2, i0, i2, i3});
}

// A surface of revolution around y from a list of (radius, y, normal radial, normal y) rings.
struct Ring {
  float r, y, nr, ny;
};
// Lays out one row of vertices per ring, then joins neighbouring rows with two triangles per
// segment. Needs at least two rings, because v is k divided by the ring count minus one. Rings
// must run from bottom to top or the faces turn inwards.
void addLathe(MeshData& m, std::vector<std::uint32_t>& idx, const std::vector<Ring>& rings, int segments) {
  std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
  for (std::size_t k = 0; k < rings.size(); ++k) {
    // The extra column at s == segments repeats the position of column 0 but carries u = 1, so a
    // texture closes at the seam instead of running backwards across the last segment.
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), sn = std::sin(a);
      Vec3 n = Vec3{rings[k].nr * c, rings[k].ny, rings[k].nr * sn}.normalized();
      addVertex(m, {rings[k].r * c, rings[k].y, rings[k].r * sn}, n,
                static_cast<float>(s) / static_cast<float>(segments),
                static_cast<float>(k) / static_cast<float>(rings.size() - 1));
    }
  }
  std::uint32_t row = static_cast<std::uint32_t>(segments + 1);
  for (std::uint32_t k = 0; k + 1 < rings.size(); ++k)
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      // With 16 segments a row holds 17 vertices, so for k = 1, s = 2 the corners are base + 19
      // and 20 below, base + 36 and 37 above.
      std::uint32_t a = base + k * row + s, b = a + 1, c = a + row, d = c + 1;
      // Rings go bottom to top; winding counter-clockwise from outside.
      idx.insert(idx.end(), {a, c, b, b, c, d});
    }
}

// A fan around a centre vertex. The angle runs from +x towards +z, which is clockwise seen from
// above, so the upward disc swaps the two rim indices to face +y.
void addDisc(MeshData& m, std::vector<std::uint32_t>& idx, float y, float r, bool up, int segments) {
  Vec3 n{0, up ? 1.0f : -1.0f, 0};
  auto centre = addVertex(m, {0, y, 0}, n, 0.5f, 0.5f);
  std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    addVertex(m, {r * std::cos(a), y, r * std::sin(a)}, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
    if (up)
      idx.insert(idx.end(), {centre, first + s + 1, first + s});
    else
      idx.insert(idx.end(), {centre, first + s, first + s + 1});
  }
}

MeshData finish(MeshData m) {
  m.computeBounds();
  return m;
}

}  // namespace

MeshData box() {
  MeshData m;
  m.submeshes.resize(1);
  auto& i = m.submeshes[0];
  const float h = 0.5f;
  addQuad(m, i, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1}, 0, 0, 1, 1);       // +z
  addQuad(m, i, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1}, 0, 0, 1, 1);  // -z
  addQuad(m, i, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0}, 0, 0, 1, 1);       // +x
  addQuad(m, i, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0}, 0, 0, 1, 1);  // -x
  addQuad(m, i, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0}, 0, 0, 1, 1);       // +y
  addQuad(m, i, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0}, 0, 0, 1, 1);  // -y
  return finish(std::move(m));
}

MeshData plane() {
  MeshData m;
  m.submeshes.resize(1);
  const float h = 0.5f;
  addQuad(m, m.submeshes[0], {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}, {0, 1, 0}, 0, 0, 1, 1);
  return finish(std::move(m));
}

// Rings go from pole to pole in equal steps of latitude; 16 segments give 8 stacks and 9 rings.
// The minimum of 4 segments still leaves 2 stacks, hence a ring at the equator.
MeshData sphere(int segments) {
  segments = std::max(segments, 4);
  MeshData m;
  m.submeshes.resize(1);
  std::vector<Ring> rings;
  int stacks = segments / 2;
  for (int k = 0; k <= stacks; ++k) {
    float phi = -kPi / 2 + kPi * static_cast<float>(k) / static_cast<float>(stacks);
    rings.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  addLathe(m, m.submeshes[0], rings, segments);
  return finish(std::move(m));
}

MeshData cylinder(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  m.submeshes.resize(1);
  // The wall has purely horizontal normals and the discs bring their own rim vertices, which keeps
  // the edge between wall and cap sharp.
  addLathe(m, m.submeshes[0], {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, segments);
  addDisc(m, m.submeshes[0], 0.5f, 0.5f, true, segments);
  addDisc(m, m.submeshes[0], -0.5f, 0.5f, false, segments);
  return finish(std::move(m));
}

MeshData capsule(int segments) {
  segments = std::max(segments, 4);
  MeshData m;
  m.submeshes.resize(1);
  // Height 2 and diameter 1 as a standard capsule: hemispheres of radius 0.5 on a 1-long body.
  std::vector<Ring> rings;
  // With 16 segments half is 5, so each hemisphere has 6 rings. The lower one ends at y = -0.5 and
  // the upper one starts at y = 0.5, both at full radius, and the band joining those two rings is
  // the straight body.
  int half = segments / 4 + 1;
  for (int k = 0; k <= half; ++k) {
    float phi = -kPi / 2 + (kPi / 2) * static_cast<float>(k) / static_cast<float>(half);
    rings.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  for (int k = 0; k <= half; ++k) {
    float phi = (kPi / 2) * static_cast<float>(k) / static_cast<float>(half);
    rings.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  addLathe(m, m.submeshes[0], rings, segments);
  return finish(std::move(m));
}

MeshData extrudedProfile(const std::vector<Vec3>& outline, float depth) {
  MeshData m;
  m.submeshes.resize(2);
  std::size_t n = outline.size();
  // Fewer than three points enclose nothing: the result has no vertices and zero bounds, but still
  // two submeshes, both empty.
  if (n < 3) return finish(std::move(m));
  // Signed area tells the winding; normals must point outwards either way.
  float area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& a = outline[i];
    const Vec3& b = outline[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  // The sum is twice the signed area. The unit square (0,0), (1,0), (1,1), (0,1) gives 2, so sign
  // is +1; listed in reverse it gives -2 and sign is -1.
  const float sign = area >= 0 ? 1.0f : -1.0f;
  const float zf = depth / 2, zb = -depth / 2;
  // Sides: one quad per edge, flat shaded, u along the edge length.
  float run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 a = outline[i], b = outline[(i + 1) % n];
    Vec3 e = b - a;
    float len = e.length();
    // An edge this short has no usable direction for a normal, as when the outline repeats its
    // first point at the end.
    if (len < 1e-6f) continue;
    // Turns the edge a quarter turn away from the interior: on a counter-clockwise outline a
    // bottom edge (1, 0) gives (0, -1), pointing down.
    Vec3 nrm = Vec3{e.y * sign, -e.x * sign, 0}.normalized();
    Vec3 a0{a.x, a.y, zf}, b0{b.x, b.y, zf}, b1{b.x, b.y, zb}, a1{a.x, a.y, zb};
    // Counter-clockwise seen from outside.
    if (sign > 0)
      addQuad(m, m.submeshes[0], a0, a1, b1, b0, nrm, run, 0, run + len, depth);
    else
      addQuad(m, m.submeshes[0], a0, b0, b1, a1, nrm, run, 0, run + len, depth);
    run += len;
  }
  // Caps: ear clipping of the outline, mirrored for the back.
  std::vector<std::size_t> poly(n);
  for (std::size_t i = 0; i < n; ++i) poly[i] = i;
  std::vector<std::size_t> tris;
  auto crossZ = [](Vec3 a, Vec3 b, Vec3 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
  auto inside = [&](Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    float d1 = crossZ(a, b, p) * sign, d2 = crossZ(b, c, p) * sign, d3 = crossZ(c, a, p) * sign;
    // Points on the ear's edges count as inside: clipping such an ear leaves a polygon that
    // touches itself, and the rest would then triangulate inside out.
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
  };
  std::size_t guard = 0;
  // Each pass removes one corner or leaves the loop. For the unit square the first pass clips {3,
  // 0, 1}, and the remaining {1, 2, 3} becomes the last triangle below.
  while (poly.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      std::size_t ia = poly[(i + poly.size() - 1) % poly.size()], ib = poly[i], ic = poly[(i + 1) % poly.size()];
      Vec3 a = outline[ia], b = outline[ib], c = outline[ic];
      // Only a corner that bends outwards can be an ear; reflex and straight corners are passed
      // over and may go later, once their neighbours have changed.
      if (crossZ(a, b, c) * sign <= 0) continue;
      bool ear = true;
      for (std::size_t j : poly)
        if (j != ia && j != ib && j != ic && inside(outline[j], a, b, c)) {
          ear = false;
          break;
        }
      if (!ear) continue;
      tris.insert(tris.end(), {ia, ib, ic});
      poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // degenerate outline: leave the rest open rather than loop
  }
  if (poly.size() == 3) tris.insert(tris.end(), {poly[0], poly[1], poly[2]});
  for (int side = 0; side < 2; ++side) {
    float z = side == 0 ? zf : zb;
    Vec3 nrm{0, 0, side == 0 ? 1.0f : -1.0f};
    // Both caps reuse the same triangle list, which holds outline indices, so each cap adds the
    // outline points in their original order and offsets by its own base.
    std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    for (auto& p : outline) addVertex(m, {p.x, p.y, z}, nrm, p.x, p.y);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      // Front faces +z: counter-clockwise in x-y; back faces reversed.
      std::size_t a = tris[t], b = tris[t + 1], c = tris[t + 2];
      bool ccw = sign > 0;
      if (side == 1) ccw = !ccw;
      if (ccw)
        m.submeshes[1].insert(m.submeshes[1].end(),
                              {base + static_cast<std::uint32_t>(a), base + static_cast<std::uint32_t>(b),
                               base + static_cast<std::uint32_t>(c)});
      else
        m.submeshes[1].insert(m.submeshes[1].end(),
                              {base + static_cast<std::uint32_t>(a), base + static_cast<std::uint32_t>(c),
                               base + static_cast<std::uint32_t>(b)});
    }
  }
  return finish(std::move(m));
}

// Sends each profile step to addLathe as a separate pair of rings, so neighbouring bands share no
// vertices and the crease between them stays sharp. A profile of fewer than two points gives an
// empty mesh.
MeshData lathe(const std::vector<Vec3>& profile, int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  m.submeshes.resize(1);
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const Vec3 a = profile[i], b = profile[i + 1];
    const float dr = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dr * dr + dy * dy);
    if (len < 1e-6f) continue;
    // Outward normal of the step, in the radius-height plane.
    const float nr = dy / len, ny = -dr / len;
    addLathe(m, m.submeshes[0], {{std::fabs(a.x), a.y, nr, ny}, {std::fabs(b.x), b.y, nr, ny}}, segments);
  }
  return finish(std::move(m));
}

// The cache keeps a reference to each mesh, so later calls with the same name return the same
// object and it outlives its users. Unknown names return before the store and leave no entry.
std::shared_ptr<const MeshData> primitive(const std::string& name) {
  static std::map<std::string, std::shared_ptr<const MeshData>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::shared_ptr<const MeshData> m;
  if (name == "box")
    m = std::make_shared<MeshData>(box());
  else if (name == "sphere")
    m = std::make_shared<MeshData>(sphere());
  else if (name == "cylinder")
    m = std::make_shared<MeshData>(cylinder());
  else if (name == "capsule")
    m = std::make_shared<MeshData>(capsule());
  else if (name == "plane")
    m = std::make_shared<MeshData>(plane());
  else
    return nullptr;
  cache[name] = m;
  return m;
}

}  // namespace meshes
}  // namespace sl
