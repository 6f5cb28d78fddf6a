// The ground levels are built on: its mesh, its checks on bad points, and with real Bullet
// that a bike rests on it and fast bodies do not get through.
#include "game/world/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../riding/ride_fixture.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/project.h"
#include "engine/scene/scene_loader.h"
#include "support/fixture_engine.h"

namespace sl::game {
namespace {

// Ground shapes the levels use: flat run, a kicker with a lip, rolling bumps, a drop.
const std::vector<Vec3> kFlat = {{-60, 0, 0}, {-20, 0, 0}, {0, 0, 0}, {20, 0, 0}, {60, 0, 0}};
const std::vector<Vec3> kKicker = {{-60, 0, 0}, {0, 0, 0}, {10, 2.5f, 0}, {14, 3.5f, 0}, {30, 0, 0}, {60, 0, 0}};
const std::vector<Vec3> kRolling = {{-60, 0, 0}, {-20, 1, 0}, {-10, 2, 0}, {0, 2.4f, 0},
                                    {10, 2, 0},  {20, 1, 0},  {40, 0, 0},  {60, 0.5f, 0}};
const std::vector<Vec3> kDrop = {{-60, 6, 0}, {5, 6, 0}, {6, -2, 0}, {60, -2, 0}};

Object* makeTerrain(Engine& e, const std::vector<Vec3>& pts, float bottom = -10, float depth = 8) {
  Object* o = e.createObject("Ground");
  o->tag = "Ground";
  auto* t = new Terrain();
  t->points = pts;
  t->bottom = bottom;
  t->depth = depth;
  o->addComponent(std::unique_ptr<Component>(t), "Terrain");
  return o;
}

Vec3 pos(const MeshVertex& v) { return {v.px, v.py, v.pz}; }

// --- the mesh ---

struct MeshCase {
  const char* name;
  std::vector<Vec3> points;
  float bottom, depth, surfaceDepth;
};

class TerrainMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(TerrainMesh, EveryTriangleFacesOutwardAndTheStripSpansThePoints) {
  const MeshCase& c = GetParam();
  MeshData m = Terrain::buildMesh(c.points, c.bottom, c.depth, c.surfaceDepth);
  ASSERT_EQ(m.submeshes.size(), 2u);
  ASSERT_FALSE(m.submeshes[0].empty());
  ASSERT_FALSE(m.submeshes[1].empty());
  EXPECT_FLOAT_EQ(m.boundsMin.x, c.points.front().x);
  EXPECT_FLOAT_EQ(m.boundsMax.x, c.points.back().x);
  EXPECT_FLOAT_EQ(m.boundsMin.y, c.bottom);
  EXPECT_FLOAT_EQ(m.boundsMin.z, -c.depth / 2);
  EXPECT_FLOAT_EQ(m.boundsMax.z, c.depth / 2);
  float top = c.points.front().y;
  for (auto& p : c.points) top = std::max(top, p.y);
  EXPECT_FLOAT_EQ(m.boundsMax.y, top);

  Terrain ref;
  ref.points = c.points;
  for (std::size_t s = 0; s < 2; ++s) {
    const auto& idx = m.submeshes[s];
    ASSERT_EQ(idx.size() % 3, 0u);
    for (std::size_t i = 0; i < idx.size(); i += 3) {
      const MeshVertex &a = m.vertices[idx[i]], &b = m.vertices[idx[i + 1]], &d = m.vertices[idx[i + 2]];
      Vec3 e1 = pos(b) - pos(a), e2 = pos(d) - pos(a);
      Vec3 cr{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
      Vec3 n{a.nx, a.ny, a.nz};
      EXPECT_GT(cr.x * n.x + cr.y * n.y + cr.z * n.z, 0.0f) << "submesh " << s << " triangle " << i / 3;
      // Surface triangles keep to the band: none reaches below the band's lower edge.
      for (const MeshVertex* v : {&a, &b, &d}) {
        const float edge = ref.heightAt(v->px);
        EXPECT_LE(v->py, edge + 1e-4f);
        const float bandEdge = std::max(c.bottom, edge - c.surfaceDepth);
        if (s == 0) {
          EXPECT_GE(v->py, bandEdge - 1e-4f);
        } else if (v->nz != 0) {  // the body's faces (the end walls run up to the edge)
          EXPECT_LE(v->py, bandEdge + 1e-4f);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TerrainMesh,
    ::testing::Values(MeshCase{"flat", kFlat, -10, 8, 0.5f}, MeshCase{"kicker", kKicker, -10, 8, 0.5f},
                      MeshCase{"rolling", kRolling, -4, 6, 1.0f}, MeshCase{"drop", kDrop, -10, 8, 0.5f},
                      // A band thicker than the ground stops at the floor.
                      MeshCase{"thin", kRolling, -0.3f, 4, 2.0f}, MeshCase{"no band", kKicker, -10, 8, 0.0f}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// --- heights ---

TEST(TerrainHeight, InterpolatesBetweenPointsAndHoldsTheEnds) {
  Terrain t;
  t.points = kKicker;
  struct Case {
    float x, y;
    bool covered;
  };
  const Case cases[] = {{-100, 0, false}, {-60, 0, true},    {5, 1.25f, true}, {10, 2.5f, true},
                        {12, 3.0f, true}, {22, 1.75f, true}, {60, 0, true},    {61, 0, false}};
  for (const Case& c : cases) {
    EXPECT_NEAR(t.heightAt(c.x), c.y, 1e-5f) << "x " << c.x;
    EXPECT_EQ(t.covers(c.x), c.covered) << "x " << c.x;
  }
}

// --- bad fields ---

TEST(TerrainFields, BadPointsAreRefusedWithTheFieldNamed) {
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    float bottom, depth, surfaceDepth;
    const char* field;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"one point", {{0, 0, 0}}, -10, 8, 0.5f, "Terrain.points"},
      {"x going back", {{0, 0, 0}, {10, 0, 0}, {5, 1, 0}}, -10, 8, 0.5f, "Terrain.points"},
      {"repeated x", {{0, 0, 0}, {10, 0, 0}, {10, 3, 0}}, -10, 8, 0.5f, "Terrain.points"},
      {"point under the floor", {{0, 0, 0}, {10, -12, 0}}, -10, 8, 0.5f, "Terrain.points"},
      {"not a number", {{0, 0, 0}, {nan, 1, 0}}, -10, 8, 0.5f, "Terrain.points"},
      {"no depth", kFlat, -10, 0, 0.5f, "Terrain.depth"},
      {"negative band", kFlat, -10, 8, -1, "Terrain.surfaceDepth"},
  };
  for (const Case& c : cases) {
    Engine engine;
    Object* o = engine.createObject("Ground");
    auto* t = o->addComponent<Terrain>();
    t->points = c.points;
    t->bottom = c.bottom;
    t->depth = c.depth;
    t->surfaceDepth = c.surfaceDepth;
    try {
      t->rebuild();
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ContentError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("\"Ground\""), std::string::npos) << c.what << ": " << msg;
      EXPECT_NE(msg.find(c.field), std::string::npos) << c.what << ": " << msg;
    }
    EXPECT_EQ(t->renderer(), nullptr) << c.what;
    EXPECT_TRUE(t->pieces().empty()) << c.what;
  }
}

// From a file the same check stops the load, names the object and the field, and leaves
// nothing half-made behind.
TEST(TerrainFields, ABadTerrainInASceneFileStopsTheLoadCleanly) {
  auto engine = test::fixtureEngine();
  try {
    engine->loadSceneNow("BadTerrain");
    ADD_FAILURE() << "loaded";
  } catch (const ContentError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("\"Ground\""), std::string::npos) << msg;
    EXPECT_NE(msg.find("Terrain.points"), std::string::npos) << msg;
    EXPECT_NE(msg.find("x increasing"), std::string::npos) << msg;
  }
  engine->flushDestroyed();
  EXPECT_EQ(engine->find("Ground"), nullptr);
  EXPECT_EQ(engine->find("Materials"), nullptr);
}

// --- collider pieces ---

// A saw of short teeth: each side must steepen to pass under the next teeth.
const std::vector<Vec3> kSaw = {{0, 0, 0}, {1, 3, 0}, {2, 0.5f, 0}, {3, 3.5f, 0}, {4, 0, 0}, {5, 2, 0}, {12, 2, 0}};

TEST(TerrainPieces, OnePiecePerSegmentNeverShowingAboveTheEdge) {
  for (const auto* shape : {&kFlat, &kKicker, &kRolling, &kDrop, &kSaw}) {
    Engine engine;
    Object* o = makeTerrain(engine, *shape);
    auto* t = o->getComponent<Terrain>();
    const auto& pts = *shape;
    ASSERT_NE(t->renderer(), nullptr);
    ASSERT_EQ(t->pieces().size(), pts.size() - 1);
    EXPECT_EQ(o->getComponents<MeshCollider>().size(), pts.size() - 1);
    for (std::size_t i = 0; i < t->pieces().size(); ++i) {
      const MeshCollider& p = *t->pieces()[i];
      EXPECT_TRUE(p.convex);
      EXPECT_FLOAT_EQ(p.depth, 8.0f);
      // Its top edge is the segment; the rest stays under the ground's edge and over the floor,
      // so no piece shows a bump above the drawn surface.
      ASSERT_GE(p.profile.size(), 3u);
      EXPECT_FLOAT_EQ(p.profile[0].x, pts[i].x);
      EXPECT_FLOAT_EQ(p.profile[0].y, pts[i].y);
      EXPECT_FLOAT_EQ(p.profile[1].x, pts[i + 1].x);
      EXPECT_FLOAT_EQ(p.profile[1].y, pts[i + 1].y);
      for (std::size_t k = 2; k < p.profile.size(); ++k) {
        EXPECT_TRUE(t->covers(p.profile[k].x)) << "piece " << i;
        EXPECT_GE(p.profile[k].y, t->bottom) << "piece " << i;
      }
      // Every edge but the top one, sampled along its length.
      for (std::size_t k = 1; k < p.profile.size(); ++k) {
        const Vec3 a = p.profile[k], b = p.profile[(k + 1) % p.profile.size()];
        for (int sIdx = 0; sIdx <= 40; ++sIdx) {
          const Vec3 q = a + (b - a) * (static_cast<float>(sIdx) / 40.0f);
          EXPECT_LE(q.y, t->heightAt(q.x) + 1e-4f) << "piece " << i << " edge " << k << " at x " << q.x;
        }
      }
    }
  }
}

TEST(TerrainPieces, RebuildFollowsTheFields) {
  Engine engine;
  Object* o = makeTerrain(engine, kKicker);
  auto* t = o->getComponent<Terrain>();
  ASSERT_EQ(t->pieces().size(), kKicker.size() - 1);
  t->points = kFlat;
  t->rebuild();
  engine.runFrames(1);  // the pieces no longer needed go at the end of the frame
  EXPECT_EQ(o->getComponents<MeshCollider>().size(), kFlat.size() - 1);
  EXPECT_EQ(o->getComponents<MeshRenderer>().size(), 1u);
  EXPECT_FLOAT_EQ(t->renderer()->meshData()->boundsMax.y, 0.0f);

  t->solid = false;
  t->rebuild();
  engine.runFrames(1);
  EXPECT_TRUE(o->getComponents<MeshCollider>().empty());
}

// --- the mesh is made when first needed ---

// A scene holds many levels and plays one; the ground of the others must not hold vertices.
// When the mesh is asked for it is the one the fields held at the last rebuild.
TEST(TerrainMeshOnDemand, NotHeldUntilAskedForThenBuiltFromTheLastRebuild) {
  struct Case {
    const char* name;
    const std::vector<Vec3>* first;
    const std::vector<Vec3>* rebuiltWith;  // nullptr: no rebuild before the mesh is asked for
  };
  const Case cases[] = {{"kicker", &kKicker, nullptr},
                        {"drop", &kDrop, nullptr},
                        {"flat then rolling", &kFlat, &kRolling},
                        {"saw then kicker", &kSaw, &kKicker}};
  for (const Case& c : cases) {
    Engine engine;
    Object* parent = engine.createObject("Level");
    parent->setActive(false);
    Object* o = makeTerrain(engine, *c.first);
    o->transform().setParent(parent);
    auto* t = o->getComponent<Terrain>();
    ASSERT_NE(t->renderer(), nullptr) << c.name;
    EXPECT_FALSE(t->renderer()->meshBuilt()) << c.name;
    if (c.rebuiltWith) {
      t->points = *c.rebuiltWith;
      t->rebuild();
      EXPECT_FALSE(t->renderer()->meshBuilt()) << c.name;
      t->points = kFlat;  // changed after the rebuild: not drawn until the next one
    }
    const auto& want = c.rebuiltWith ? *c.rebuiltWith : *c.first;
    const MeshData expected = Terrain::buildMesh(want, t->bottom, t->depth, t->surfaceDepth);
    auto got = t->renderer()->meshData();
    ASSERT_NE(got, nullptr) << c.name;
    EXPECT_TRUE(t->renderer()->meshBuilt()) << c.name;
    ASSERT_EQ(got->vertices.size(), expected.vertices.size()) << c.name;
    ASSERT_EQ(got->submeshes, expected.submeshes) << c.name;
    for (std::size_t i = 0; i < expected.vertices.size(); ++i) {
      EXPECT_FLOAT_EQ(got->vertices[i].px, expected.vertices[i].px) << c.name << " vertex " << i;
      EXPECT_FLOAT_EQ(got->vertices[i].py, expected.vertices[i].py) << c.name << " vertex " << i;
    }
    EXPECT_FLOAT_EQ(got->boundsMax.y, expected.boundsMax.y) << c.name;
    // Asked again: the same mesh, not a second copy.
    EXPECT_EQ(t->renderer()->meshData().get(), got.get()) << c.name;
  }
}

// --- real physics ---

struct DropCase {
  const char* name;
  const std::vector<Vec3>* points;
  int bike;
  float x;
};

class BikeOnTerrain : public ::testing::TestWithParam<DropCase> {};

TEST_P(BikeOnTerrain, ADroppedBikeComesToRestOnTheSurface) {
  const DropCase& c = GetParam();
  testing::resetRidingStatics();
  Engine engine;
  loadProject(engine);
  Object* g = makeTerrain(engine, *c.points);
  auto* t = g->getComponent<Terrain>();
  engine.instantiate("templates/bike_" + std::to_string(c.bike) + ".json", {c.x, t->heightAt(c.x) + 1.0f, 0}, Quat{});
  engine.runFrames(1);
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  ASSERT_NE(bike, nullptr);
  engine.runFor(4.0);
  for (RigidBody* wheel : {bike->rearWheel.get(), bike->frontWheel.get()}) {
    ASSERT_NE(wheel, nullptr);
    const Vec3 w = wheel->position();
    // The wheel's centre stays above the ground and not far over it: resting, not sunk or bouncing.
    EXPECT_GT(w.y, t->heightAt(w.x)) << c.name;
    EXPECT_LT(w.y, t->heightAt(w.x) + 1.0f) << c.name;
  }
  EXPECT_LT(bike->body->speed(), 0.5f) << c.name;
  EXPECT_TRUE(bike->onGround()) << c.name;
  testing::resetRidingStatics();
}

INSTANTIATE_TEST_SUITE_P(Grounds, BikeOnTerrain,
                         ::testing::Values(DropCase{"flat_bike0", &kFlat, 0, 0}, DropCase{"flat_bike3", &kFlat, 3, 10},
                                           DropCase{"rolling_top_bike1", &kRolling, 1, 0},
                                           DropCase{"on_a_joint_bike2", &kFlat, 2, 0},
                                           DropCase{"drop_ledge_bike4", &kDrop, 4, -20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wheel-sized ball rolled across a joint every 2 m: the pieces meet without a step, so it
// neither hops nor snags at the seams.
TEST(TerrainSeams, ABallRollsAcrossManyJointsWithoutHoppingOrSnagging) {
  struct Case {
    const char* name;
    float slope;  // rise per metre
    float speed;  // m/s along the ground
  };
  const Case cases[] = {{"flat_8", 0, 8}, {"flat_15", 0, 15}, {"gentle_downhill_12", -0.08f, 12}};
  for (const Case& c : cases) {
    Engine engine;
    std::vector<Vec3> pts;
    for (int i = 0; i <= 100; ++i) pts.push_back({i * 2.0f - 20, (i * 2.0f - 20) * c.slope, 0});
    Object* g = makeTerrain(engine, pts, -40);
    auto* t = g->getComponent<Terrain>();
    Object* ball = engine.createObject("Ball");
    ball->transform().setLocalPosition({0, t->heightAt(0) + 0.36f, 0});
    ball->addComponent<SphereCollider>()->radius = 0.35f;
    auto* rb = ball->addComponent<RigidBody>();
    rb->mass = 10;
    rb->freezePositionZ = true;
    rb->maxAngularVelocity = 100;  // a wheel's spin, not the default clamp
    engine.runFrames(1);
    const float len = std::sqrt(1 + c.slope * c.slope);
    rb->setVelocity({c.speed / len, c.speed * c.slope / len, 0});
    rb->setAngularVelocity({0, 0, -c.speed / 0.35f});
    float worstLift = 0, slowest = 1e9f;
    for (int f = 0; f < 100 && rb->position().x < 150; ++f) {
      engine.runFrame(0.02);
      const Vec3 p = rb->position();
      worstLift = std::max(worstLift, p.y - 0.35f - t->heightAt(p.x));
      slowest = std::min(slowest, rb->speed());
    }
    EXPECT_LT(worstLift, 0.05f) << c.name << ": hopped off a seam";
    EXPECT_GT(slowest, c.speed * 0.8f) << c.name << ": snagged on a seam";
    EXPECT_GT(rb->position().x, 0.8f * c.speed * 2.0f) << c.name << ": 2 s of rolling";
  }
}

struct ShotCase {
  const char* name;
  const std::vector<Vec3>* points;
  Vec3 from;      // start, a few metres off the ground
  Vec3 velocity;  // m/s
  bool ccd;
};

class FastBodyOnTerrain : public ::testing::TestWithParam<ShotCase> {};

TEST_P(FastBodyOnTerrain, DoesNotPassThrough) {
  const ShotCase& c = GetParam();
  Engine engine;
  Object* g = makeTerrain(engine, *c.points);
  auto* t = g->getComponent<Terrain>();
  Object* ball = engine.createObject("Ball");
  ball->transform().setLocalPosition(c.from);
  ball->addComponent<SphereCollider>()->radius = 0.35f;  // a wheel's size
  auto* rb = ball->addComponent<RigidBody>();
  rb->mass = 20;
  rb->continuousCollision = c.ccd;
  engine.runFrames(1);
  rb->setVelocity(c.velocity);
  float lowest = 1e9f;
  for (int f = 0; f < 150; ++f) {
    engine.runFrame(0.02);
    const Vec3 p = rb->position();
    if (t->covers(p.x)) lowest = std::min(lowest, p.y - t->heightAt(p.x));
  }
  // A step may carry it inside, by no more than one step's travel, and the ground pushes it
  // back out: it ends on or over the surface, never beneath it.
  EXPECT_GT(lowest, -c.velocity.length() * 0.02f) << c.name;
  const Vec3 end = rb->position();
  if (t->covers(end.x)) {
    EXPECT_GT(end.y, t->heightAt(end.x)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shots, FastBodyOnTerrain,
    ::testing::Values(ShotCase{"straight_down_40", &kFlat, {7, 3, 0}, {0, -40, 0}, false},
                      ShotCase{"down_onto_a_flat_joint_60", &kFlat, {0, 3, 0}, {0, -60, 0}, false},
                      ShotCase{"down_onto_the_kicker_foot", &kKicker, {0, 3, 0}, {0, -50, 0}, false},
                      ShotCase{"down_onto_the_ramp_joint", &kKicker, {10, 6, 0}, {0, -50, 0}, false},
                      ShotCase{"down_onto_a_valley", &kKicker, {30, 3, 0}, {0, -50, 0}, false},
                      ShotCase{"into_the_kicker_face", &kKicker, {-5, 0.6f, 0}, {70, 0, 0}, false},
                      ShotCase{"steep_into_the_drop_wall", &kDrop, {20, 0, 0}, {-60, -10, 0}, false},
                      ShotCase{"shallow_along_rolling", &kRolling, {-50, 2, 0}, {80, -15, 0}, false},
                      ShotCase{"swept_down_200", &kFlat, {0, 3, 0}, {0, -200, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::game
