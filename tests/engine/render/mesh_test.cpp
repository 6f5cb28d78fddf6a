// Meshes: closed, outward-wound solids of the expected size, for primitives and extrusions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh.h"

using namespace sl;

namespace {

Vec3 pos(const MeshVertex& v) { return {v.px, v.py, v.pz}; }

// Signed volume by the divergence theorem: positive only if every face winds outwards, and
// equal to the solid's volume only if the surface is closed.
double signedVolume(const MeshData& m) {
  double vol = 0;
  for (auto& sub : m.submeshes)
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      Vec3 a = pos(m.vertices[sub[i]]), b = pos(m.vertices[sub[i + 1]]), c = pos(m.vertices[sub[i + 2]]);
      vol += dot(a, cross(b, c)) / 6.0;
    }
  return vol;
}

// Every stored normal agrees with its triangle's winding.
int normalsAgainstWinding(const MeshData& m) {
  int bad = 0;
  for (auto& sub : m.submeshes)
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      const MeshVertex& va = m.vertices[sub[i]];
      Vec3 face = cross(pos(m.vertices[sub[i + 1]]) - pos(va), pos(m.vertices[sub[i + 2]]) - pos(va));
      if (face.length() < 1e-6f) continue;  // the poles of a sphere
      if (dot(face, Vec3{va.nx, va.ny, va.nz}) <= 0) ++bad;
    }
  return bad;
}

}  // namespace

TEST(Meshes, PrimitivesAreClosedOutwardSolidsOfUnitSize) {
  struct Case {
    const char* name;
    double volume;  // of the ideal shape; tessellation loses a little
    double tolerance;
    Vec3 min, max;
  };
  const double pi = 3.14159265358979;
  const Case cases[] = {
      {"box", 1.0, 1e-5, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", pi / 6, 0.08, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cylinder", pi / 4, 0.03, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"capsule", pi / 4 + pi / 6, 0.08, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    auto m = meshes::primitive(c.name);
    ASSERT_TRUE(m) << c.name;
    EXPECT_NEAR(signedVolume(*m), c.volume, c.volume * c.tolerance) << c.name;
    EXPECT_EQ(normalsAgainstWinding(*m), 0) << c.name;
    for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
      EXPECT_NEAR(m->boundsMin.*axis, c.min.*axis, 1e-3) << c.name;
      EXPECT_NEAR(m->boundsMax.*axis, c.max.*axis, 1e-3) << c.name;
    }
  }
}

TEST(Meshes, PlaneFacesUpAndUnknownNamesGiveNothing) {
  auto p = meshes::primitive("plane");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->triangleCount(), 2u);
  EXPECT_EQ(normalsAgainstWinding(*p), 0);
  for (auto& v : p->vertices) EXPECT_EQ(v.ny, 1.0f);
  EXPECT_FALSE(meshes::primitive("teapot"));
  EXPECT_EQ(meshes::primitive("box"), meshes::primitive("box"));  // shared, uploaded once
}

TEST(Meshes, ExtrudedProfilesAreClosedWhateverTheWinding) {
  struct Case {
    const char* what;
    std::vector<Vec3> outline;
    double area;
  };
  const Case cases[] = {
      {"ramp", {{-3, 0, 0}, {3, 0, 0}, {3, 2, 0}}, 6.0},
      {"ramp with a lip", {{-3, 0, 0}, {3, 0, 0}, {3, 2, 0}, {2.5f, 2, 0}}, 6.5},
      {"terrain strip", {{-4, 0, 0}, {4, 0, 0}, {4, 1, 0}, {2, 3, 0}, {0, 1, 0}, {-2, 2, 0}, {-4, 1, 0}}, 0},
      {"clockwise ramp", {{3, 2, 0}, {3, 0, 0}, {-3, 0, 0}}, 6.0},
  };
  for (const Case& c : cases) {
    // Shoelace area of the outline, so the table need not carry it for the irregular ones.
    double area = 0;
    for (std::size_t i = 0; i < c.outline.size(); ++i) {
      const Vec3& a = c.outline[i];
      const Vec3& b = c.outline[(i + 1) % c.outline.size()];
      area += 0.5 * (a.x * b.y - b.x * a.y);
    }
    area = std::fabs(area);
    if (c.area > 0) {
      EXPECT_NEAR(area, c.area, 1e-4) << c.what;
    }
    MeshData m = meshes::extrudedProfile(c.outline, 2.5f);
    ASSERT_EQ(m.submeshes.size(), 2u) << c.what;
    EXPECT_FALSE(m.submeshes[0].empty()) << c.what;
    EXPECT_EQ(m.submeshes[1].size() / 3, 2 * (c.outline.size() - 2)) << c.what << ": each cap in n-2 triangles";
    EXPECT_NEAR(signedVolume(m), area * 2.5, 1e-3) << c.what;
    EXPECT_EQ(normalsAgainstWinding(m), 0) << c.what;
    EXPECT_NEAR(m.boundsMin.z, -1.25f, 1e-6) << c.what;
    EXPECT_NEAR(m.boundsMax.z, 1.25f, 1e-6) << c.what;
  }
}

TEST(Meshes, DegenerateProfilesGiveAnEmptyMesh) {
  EXPECT_TRUE(meshes::extrudedProfile({}, 1).vertices.empty());
  EXPECT_TRUE(meshes::extrudedProfile({{0, 0, 0}, {1, 0, 0}}, 1).vertices.empty());
}

TEST(Meshes, LathesAreClosedOutwardSolidsOfTheProfilesVolume) {
  struct Case {
    const char* name;
    std::vector<Vec3> profile;  // (radius, y), bottom centre round to top centre
    double volume;
    double tolerance;
    float maxRadius, minY, maxY;
  };
  const double pi = 3.14159265358979;
  const Case cases[] = {
      {"cylinder", {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 2, 0}, {0, 2, 0}}, pi * 0.25 * 2, 0.02, 0.5f, 0, 2},
      {"cone", {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}}, pi * 3 / 3, 0.02, 1, 0, 3},
      // A pine: trunk, then two tiers that each overhang the one above's base.
      {"pine",
       {{0, 0, 0}, {0.2f, 0, 0}, {0.2f, 1, 0}, {1.2f, 1, 0}, {0.5f, 2.5f, 0}, {0.9f, 2.5f, 0}, {0, 4, 0}},
       pi * (0.04 * 1 + (1.5 / 3) * (1.44 + 1.2 * 0.5 + 0.25) + (1.5 / 3) * 0.81),
       0.02,
       1.2f,
       0,
       4},
      // Few steps around: a faceted boulder, the volume of the prism it is.
      {"boulder", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 6 * 0.5 * std::sin(pi / 3), 1e-4, 1, 0, 1},
  };
  for (const Case& c : cases) {
    MeshData m = meshes::lathe(c.profile, std::string(c.name) == "boulder" ? 6 : 48);
    EXPECT_NEAR(signedVolume(m), c.volume, c.volume * c.tolerance) << c.name;
    EXPECT_EQ(normalsAgainstWinding(m), 0) << c.name;
    EXPECT_NEAR(m.boundsMax.x, c.maxRadius, 1e-4f) << c.name;
    EXPECT_NEAR(m.boundsMin.y, c.minY, 1e-4f) << c.name;
    EXPECT_NEAR(m.boundsMax.y, c.maxY, 1e-4f) << c.name;
  }
  EXPECT_EQ(meshes::lathe({{0, 0, 0}}, 12).triangleCount(), 0u);
}
