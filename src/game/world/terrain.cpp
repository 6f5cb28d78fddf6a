#include "game/world/terrain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"

namespace sl::game {

SL_REGISTER_COMPONENT(Terrain) {
  reg.field("points", &Terrain::points)
      .field("bottom", &Terrain::bottom)
      .field("depth", &Terrain::depth)
      .field("surfaceDepth", &Terrain::surfaceDepth)
      .field("surfaceMaterial", &Terrain::surfaceMaterial)
      .field("bodyMaterial", &Terrain::bodyMaterial)
      .field("solid", &Terrain::solid)
      .field("friction", &Terrain::friction);
}

namespace {

constexpr float kUvMetres = 4.0f;  // one texture repeat per 4 m
constexpr float kTopV0 = 0.05f, kTopV1 = 0.45f;

std::uint32_t vertex(MeshData& m, Vec3 p, Vec3 n, float u, float v) {
  m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A triangle facing along n (counter-clockwise seen from there), whatever order it came in;
// one without area is left out.
void triangle(MeshData& m, std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 n) {
  const MeshVertex &va = m.vertices[a], &vb = m.vertices[b], &vc = m.vertices[c];
  Vec3 e1{vb.px - va.px, vb.py - va.py, vb.pz - va.pz};
  Vec3 e2{vc.px - va.px, vc.py - va.py, vc.pz - va.pz};
  Vec3 cr{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const float facing = cr.x * n.x + cr.y * n.y + cr.z * n.z;
  if (std::fabs(facing) < 1e-9f) return;  // no area (a band that reaches the floor)
  if (facing > 0)
    idx.insert(idx.end(), {a, b, c});
  else
    idx.insert(idx.end(), {a, c, b});
}

void quad(MeshData& m, std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c,
          std::uint32_t d, Vec3 n) {
  triangle(m, idx, a, b, c, n);
  triangle(m, idx, a, c, d, n);
}

// Upward normal of the segment a-b (x increasing).
Vec3 segmentNormal(const Vec3& a, const Vec3& b) { return Vec3{-(b.y - a.y), b.x - a.x, 0}.normalized(); }

}  // namespace

MeshData Terrain::buildMesh(const std::vector<Vec3>& pts, float bottom, float depth, float surfaceDepth) {
  MeshData m;
  m.submeshes.resize(2);
  const std::size_t n = pts.size();
  if (n < 2) {
    m.computeBounds();
    return m;
  }
  auto& surf = m.submeshes[0];
  auto& body = m.submeshes[1];
  const float zf = -depth / 2, zb = depth / 2;  // front (towards the camera) and back
  // Lower edge of the band at each point, never below the floor.
  std::vector<float> band(n);
  for (std::size_t i = 0; i < n; ++i) band[i] = std::max(bottom, pts[i].y - std::max(0.0f, surfaceDepth));

  // Top face: flat per segment, with normals blended across gentle bends so rolling ground
  // shades smoothly while a kicker's lip stays crisp.
  const float smoothCos = std::cos(35.0f * kPi / 180.0f);
  std::vector<Vec3> segN(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) segN[i] = segmentNormal(pts[i], pts[i + 1]);
  auto jointNormal = [&](std::size_t seg, std::size_t other) {
    Vec3 a = segN[seg], b = segN[other];
    if (a.x * b.x + a.y * b.y < smoothCos) return a;
    return Vec3{a.x + b.x, a.y + b.y, 0}.normalized();
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vec3 &a = pts[i], &b = pts[i + 1];
    Vec3 na = i > 0 ? jointNormal(i, i - 1) : segN[i];
    Vec3 nb = i + 2 < n ? jointNormal(i, i + 1) : segN[i];
    // Across the top, v stays in the upper part of the band texture (the grass, not its fringe).
    auto a0 = vertex(m, {a.x, a.y, zf}, na, a.x / kUvMetres, kTopV0);
    auto a1 = vertex(m, {a.x, a.y, zb}, na, a.x / kUvMetres, kTopV1);
    auto b1 = vertex(m, {b.x, b.y, zb}, nb, b.x / kUvMetres, kTopV1);
    auto b0 = vertex(m, {b.x, b.y, zf}, nb, b.x / kUvMetres, kTopV0);
    quad(m, surf, a0, a1, b1, b0, segN[i]);
  }

  // Front and back faces: the band over the body, one pair of quads per segment.
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? zf : zb;
    const Vec3 nrm{0, 0, side == 0 ? -1.0f : 1.0f};
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const Vec3 &a = pts[i], &b = pts[i + 1];
      auto ta = vertex(m, {a.x, a.y, z}, nrm, a.x / kUvMetres, 0);
      auto tb = vertex(m, {b.x, b.y, z}, nrm, b.x / kUvMetres, 0);
      auto ba = vertex(m, {a.x, band[i], z}, nrm, a.x / kUvMetres, 1);
      auto bb = vertex(m, {b.x, band[i + 1], z}, nrm, b.x / kUvMetres, 1);
      quad(m, surf, ta, tb, bb, ba, nrm);
      auto ua = vertex(m, {a.x, band[i], z}, nrm, a.x / kUvMetres, band[i] / kUvMetres);
      auto ub = vertex(m, {b.x, band[i + 1], z}, nrm, b.x / kUvMetres, band[i + 1] / kUvMetres);
      auto fa = vertex(m, {a.x, bottom, z}, nrm, a.x / kUvMetres, bottom / kUvMetres);
      auto fb = vertex(m, {b.x, bottom, z}, nrm, b.x / kUvMetres, bottom / kUvMetres);
      quad(m, body, ua, ub, fb, fa, nrm);
    }
  }

  // End walls, so a strip that ends in a drop does not show its inside.
  for (int end = 0; end < 2; ++end) {
    const Vec3& p = end == 0 ? pts.front() : pts.back();
    const Vec3 nrm{end == 0 ? -1.0f : 1.0f, 0, 0};
    auto t0 = vertex(m, {p.x, p.y, zf}, nrm, zf / kUvMetres, p.y / kUvMetres);
    auto t1 = vertex(m, {p.x, p.y, zb}, nrm, zb / kUvMetres, p.y / kUvMetres);
    auto f1 = vertex(m, {p.x, bottom, zb}, nrm, zb / kUvMetres, bottom / kUvMetres);
    auto f0 = vertex(m, {p.x, bottom, zf}, nrm, zf / kUvMetres, bottom / kUvMetres);
    quad(m, body, t0, t1, f1, f0, nrm);
  }
  m.computeBounds();
  return m;
}

float Terrain::heightAt(float x) const {
  if (points.empty()) return bottom;
  if (x <= points.front().x) return points.front().y;
  if (x >= points.back().x) return points.back().y;
  auto it = std::upper_bound(points.begin(), points.end(), x, [](float v, const Vec3& p) { return v < p.x; });
  const Vec3& b = *it;
  const Vec3& a = *(it - 1);
  const float t = (x - a.x) / (b.x - a.x);
  return a.y + (b.y - a.y) * t;
}

bool Terrain::covers(float x) const { return points.size() >= 2 && x >= points.front().x && x <= points.back().x; }

void Terrain::validate() const {
  auto bad = [&](const std::string& field, const std::string& expected, const std::string& found) {
    throw ContentError("object \"" + object().path() + "\", field \"Terrain." + field + "\": expected " + expected +
                       ", found " + found);
  };
  auto num = [](float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  if (points.size() < 2) bad("points", "at least two points", std::to_string(points.size()));
  if (!std::isfinite(bottom)) bad("bottom", "a finite number", num(bottom));
  if (!(depth > 0) || !std::isfinite(depth)) bad("depth", "a positive number", num(depth));
  if (!(surfaceDepth >= 0) || !std::isfinite(surfaceDepth))
    bad("surfaceDepth", "zero or a positive number", num(surfaceDepth));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    const std::string at = "point " + std::to_string(i) + " (" + num(p.x) + ", " + num(p.y) + ")";
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) bad("points", "finite x and y", at);
    if (i > 0 && !(p.x > points[i - 1].x))
      bad("points", "x increasing from left to right (after x " + num(points[i - 1].x) + ")", at);
    if (!(p.y > bottom)) bad("points", "every point above bottom (" + num(bottom) + ")", at);
  }
}

void Terrain::rebuild() {
  validate();
  built_ = true;
  MeshRenderer* r = renderer_.get();
  if (!r) {
    r = static_cast<MeshRenderer*>(object().addComponent(std::make_unique<MeshRenderer>(), "MeshRenderer"));
    renderer_ = r->refAs<MeshRenderer>();
  }
  r->mesh = "terrain";
  r->depth = depth;
  r->castShadows = false;  // the side view shows no shadow the ground casts; the bike's falls on it
  std::vector<Ref<Material>> mats;
  mats.push_back(surfaceMaterial);
  mats.push_back(bodyMaterial ? bodyMaterial : surfaceMaterial);
  r->setMaterials(mats);
  // Built when first drawn or asked for, from the fields as they are now.
  r->setMeshBuilder([pts = points, b = bottom, d = depth, sd = surfaceDepth] { return buildMesh(pts, b, d, sd); });

  // One convex piece per segment: its top edge and the floor below it.
  const std::size_t want = solid ? points.size() - 1 : 0;
  std::erase_if(pieces_, [](const Ref<MeshCollider>& c) { return !c; });
  while (pieces_.size() > want) {
    pieces_.back()->destroy();
    pieces_.pop_back();
  }
  for (std::size_t i = 0; i < want; ++i) {
    MeshCollider* c;
    const bool fresh = i >= pieces_.size();
    if (fresh) {
      c = new MeshCollider();
      c->convex = true;
    } else {
      c = pieces_[i].get();
    }
    c->profile = pieceOutline(i);
    c->depth = depth;
    c->friction = friction;
    if (fresh) {
      object().addComponent(std::unique_ptr<Component>(c), "MeshCollider");
      pieces_.push_back(c->refAs<MeshCollider>());
    } else {
      c->rebuild();
    }
  }
}

// The piece under segment i. Its sides do not drop straight down from the joints but lean
// outwards under the neighbouring segments, so neighbouring pieces overlap below the surface.
// A body that a fast step has carried below the edge right at a joint is then pushed up and
// out; with upright sides the two pieces would push it sideways against each other and let it
// fall through. Each side is kept steep enough to stay under every point of the top edge on
// its side, so it never shows above the ground.
std::vector<Vec3> Terrain::pieceOutline(std::size_t i) const {
  const Vec3 &a = points[i], &b = points[i + 1];
  constexpr float kLean = 1.7320508f;  // tan 60 degrees: the side's slope when nothing is in the way
  constexpr float kClear = 0.05f;      // how far the side stays under the edge
  // Where the side from joint k, leaning towards dir, meets the floor. Points are visited
  // outwards and only as far as the side reaches, which only shrinks as it steepens.
  auto floorX = [&](std::size_t k, int dir) {
    const Vec3& joint = points[k];
    float slope = kLean;
    float reach = (joint.y - bottom) / slope;
    for (std::size_t j = k; dir > 0 ? j + 1 < points.size() : j > 0;) {
      j = dir > 0 ? j + 1 : j - 1;
      const float dx = std::fabs(points[j].x - joint.x);
      if (dx > reach) break;
      slope = std::max(slope, (joint.y - points[j].y + kClear) / dx);
      reach = (joint.y - bottom) / slope;
    }
    const float x = joint.x + static_cast<float>(dir) * reach;
    return std::clamp(x, points.front().x, points.back().x);
  };
  return {{a.x, a.y, 0}, {b.x, b.y, 0}, {floorX(i + 1, 1), bottom, 0}, {floorX(i, -1), bottom, 0}};
}

void Terrain::onFieldsApplied() { rebuild(); }

// Added from code rather than a file: build from whatever the fields hold, if they are usable.
void Terrain::onCreate() {
  if (!built_ && points.size() >= 2) rebuild();
}

}  // namespace sl::game
