// The five bikes are told apart by their outline, not only by their colour: each one's side
// view, rasterised from its real meshes, differs clearly from every other's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

// The side view as a grid of 2.5-cm cells over 3 x 2.2 m around the body, cells covered by any
// triangle of the meshes under `root`.
constexpr int kCols = 120, kRows = 88;
constexpr float kCell = 0.025f, kLeft = -1.5f, kBottom = -0.8f;
using Silhouette = std::vector<bool>;

Silhouette silhouetteOf(Object& root, const Vec3& origin) {
  Silhouette grid(kCols * kRows, false);
  for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>()) {
    const auto mesh = r->meshData();
    if (!mesh) continue;
    const Transform& t = r->object().transform();
    std::vector<Vec3> p;
    p.reserve(mesh->vertices.size());
    for (const MeshVertex& v : mesh->vertices) p.push_back(t.transformPoint({v.px, v.py, v.pz}) - origin);
    for (const auto& sub : mesh->submeshes)
      for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
        const Vec3 &a = p[sub[i]], &b = p[sub[i + 1]], &c = p[sub[i + 2]];
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::abs(area) < 1e-9f) continue;
        const int c0 = std::max(0, static_cast<int>((std::min({a.x, b.x, c.x}) - kLeft) / kCell));
        const int c1 = std::min(kCols - 1, static_cast<int>((std::max({a.x, b.x, c.x}) - kLeft) / kCell));
        const int r0 = std::max(0, static_cast<int>((std::min({a.y, b.y, c.y}) - kBottom) / kCell));
        const int r1 = std::min(kRows - 1, static_cast<int>((std::max({a.y, b.y, c.y}) - kBottom) / kCell));
        for (int row = r0; row <= r1; ++row)
          for (int col = c0; col <= c1; ++col) {
            const float x = kLeft + (col + 0.5f) * kCell, y = kBottom + (row + 0.5f) * kCell;
            const float w0 = (b.x - x) * (c.y - y) - (c.x - x) * (b.y - y);
            const float w1 = (c.x - x) * (a.y - y) - (a.x - x) * (c.y - y);
            const float w2 = (a.x - x) * (b.y - y) - (b.x - x) * (a.y - y);
            if ((w0 >= 0 && w1 >= 0 && w2 >= 0) || (w0 <= 0 && w1 <= 0 && w2 <= 0)) grid[row * kCols + col] = true;
          }
      }
  }
  return grid;
}

// Shared cells over cells covered by either: 1 for the same outline.
float overlap(const Silhouette& a, const Silhouette& b) {
  int both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
  return either ? static_cast<float>(both) / static_cast<float>(either) : 1.0f;
}

TEST(BikeLooks, EveryBikeHasItsOwnOutline) {
  // The frame's own looks (tank, seat, tail, fairings, engine, exhausts), where the bikes
  // differ; the whole bike with its wheels and rider, which the riders share.
  std::array<Silhouette, 5> frame, whole;
  for (int b = 0; b < 5; ++b) {
    testing::PracticeRide ride(b, -300.0f);
    frame[b] = silhouetteOf(ride.body().object(), ride.bodyPos());
    whole[b] = silhouetteOf(ride.bike().object(), ride.bodyPos());
    EXPECT_GT(std::count(frame[b].begin(), frame[b].end(), true), 300) << "bike " << b << " has a frame";
  }
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) {
      const float o = overlap(frame[i], frame[j]), all = overlap(whole[i], whole[j]);
      std::printf("[ outline  ] bikes %d and %d: frames share %.0f %%, whole bikes %.0f %%\n", i, j, 100 * o,
                  100 * all);
      EXPECT_LT(o, 0.75f) << "bikes " << i << " and " << j << " look alike in silhouette";
      EXPECT_LT(all, 0.92f) << "bikes " << i << " and " << j << " with their riders";
    }
}

}  // namespace
}  // namespace sl::game
