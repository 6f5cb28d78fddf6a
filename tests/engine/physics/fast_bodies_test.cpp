// Fast bodies never pass through a surface: drops at landing speeds well past what a crash
// gives, onto triangle-mesh ground, box ground and thin plates, with every collider shape a
// bike or rider is built of. Real Bullet through the engine, headless.
#include <cmath>
#include <functional>
#include <string>

#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

enum class Ground { ProfileMesh, TriangleMesh, ConvexPieces, Box, ThinPlate };

const char* groundName(Ground g) {
  switch (g) {
    case Ground::ProfileMesh: return "profile_mesh";
    case Ground::TriangleMesh: return "triangle_mesh";
    case Ground::ConvexPieces: return "convex_pieces";
    case Ground::Box: return "box";
    case Ground::ThinPlate: return "plate_10cm";
  }
  return "?";
}

// Builds the surface with its top at y = 0; nothing is below it.
void buildGround(PhysicsTest& t, Ground g) {
  Object* o = t.object("Ground", {0, 0, 0});
  switch (g) {
    case Ground::ProfileMesh: {
      auto* m = o->addComponent<MeshCollider>();
      for (int i = -20; i <= 20; ++i) m->profile.push_back({static_cast<float>(i), 0, 0});
      m->depth = 20;
      break;
    }
    case Ground::TriangleMesh: {
      auto* m = o->addComponent<MeshCollider>();
      m->vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
      m->triangles = {0, 3, 1, 1, 3, 2};
      break;
    }
    case Ground::ConvexPieces:
      // Quad prisms from point lists, 1 m wide and 0.3 m deep, as a terrain builder makes them.
      for (int i = -20; i < 20; ++i) {
        Object* piece = t.object("Piece" + std::to_string(i), {0, 0, 0}, o);
        auto* m = piece->addComponent<MeshCollider>();
        m->convex = true;
        const float x0 = static_cast<float>(i), x1 = x0 + 1;
        for (float z : {-10.0f, 10.0f})
          for (Vec3 p : {Vec3{x0, 0, z}, Vec3{x1, 0, z}, Vec3{x1, -0.3f, z}, Vec3{x0, -0.3f, z}})
            m->vertices.push_back(p);
      }
      break;
    case Ground::Box:
      o->transform().setLocalPosition({0, -0.5f, 0});
      o->addComponent<BoxCollider>()->size = {40, 1, 40};
      break;
    case Ground::ThinPlate:
      o->transform().setLocalPosition({0, -0.05f, 0});
      o->addComponent<BoxCollider>()->size = {40, 0.1f, 40};
      break;
  }
}

struct Shape {
  const char* name;
  std::function<void(Object*)> add;
  float restHeight;  // the centre's height when resting on its lowest side
};

const Shape kShapes[] = {
    {"wheel_sphere", [](Object* o) { o->addComponent<SphereCollider>()->radius = 0.35f; }, 0.35f},
    {"head_sphere", [](Object* o) { o->addComponent<SphereCollider>()->radius = 0.13f; }, 0.13f},
    {"arm_capsule",
     [](Object* o) {
       auto* c = o->addComponent<CapsuleCollider>();
       c->radius = 0.05f;
       c->height = 0.65f;
       c->direction = 0;
     },
     0.05f},
    {"body_box",
     [](Object* o) {
       o->addComponent<BoxCollider>()->size = {1.15f, 0.32f, 0.3f};
     },
     0.16f},
    {"fork_box",
     [](Object* o) {
       o->addComponent<BoxCollider>()->size = {0.6f, 0.08f, 0.12f};
     },
     0.04f},
    {"crate_with_handle",  // a compound: two colliders on children of the body's object
     [](Object* o) {
       Object* crate = o->engine().createObject("Crate", o);
       crate->addComponent<BoxCollider>()->size = {0.6f, 0.3f, 0.6f};
       Object* handle = o->engine().createObject("Handle", o);
       handle->transform().setLocalPosition({0, 0.25f, 0});
       handle->addComponent<BoxCollider>()->size = {0.1f, 0.2f, 0.1f};
     },
     0.15f},
};

struct Drop {
  float height;  // of the centre at the start
  float speed;   // downward, m/s, at the start
};

const Drop kDrops[] = {{2, 24}, {1, 40}, {3, 80}, {0.5f, 150}};

struct FastCase {
  Ground ground;
  int shape;
  Drop drop;
};

std::vector<FastCase> allCases() {
  std::vector<FastCase> out;
  for (Ground g : {Ground::ProfileMesh, Ground::TriangleMesh, Ground::ConvexPieces, Ground::Box, Ground::ThinPlate})
    for (int s = 0; s < static_cast<int>(std::size(kShapes)); ++s)
      for (const Drop& d : kDrops) out.push_back({g, s, d});
  return out;
}

class FastDrop : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastDrop, LandsOnTheSurfaceAndStaysAboveIt) {
  const FastCase& c = GetParam();
  const Shape& shape = kShapes[c.shape];
  buildGround(*this, c.ground);
  Object* o = object("Faller", {0.3f, c.drop.height, 0});
  shape.add(o);
  auto* rb = o->addComponent<RigidBody>();
  rb->mass = 5;
  rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;  // lands flat
  rb->setVelocity({0, -c.drop.speed, 0});
  float lowest = o->transform().position().y;
  for (int i = 0; i < 100; ++i) {
    engine.runFrame(0.02);
    lowest = std::min(lowest, o->transform().position().y);
  }
  // Never through: the centre never reaches the surface, and the body ends resting on it.
  EXPECT_GT(lowest, 0.0f);
  EXPECT_NEAR(o->transform().position().y, shape.restHeight, 0.05f);  // (a hull's margin is 1 cm)
  EXPECT_LT(rb->velocity().length(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Landings, FastDrop, ::testing::ValuesIn(allCases()), [](const auto& info) {
  const FastCase& c = info.param;
  return std::string(groundName(c.ground)) + "_" + kShapes[c.shape].name + "_" +
         std::to_string(static_cast<int>(c.drop.speed)) + "mps";
});

// A body thrown sideways at a thin wall stops at its face, at any speed, also tumbling.
struct WallCase {
  const char* name;
  int shape;
  float speed;
  bool spin;
};

const WallCase kWallCases[] = {
    {"head_40", 1, 40, false}, {"head_120", 1, 120, true},   {"arm_60", 2, 60, true},
    {"fork_90", 4, 90, true},  {"wheel_100", 0, 100, false}, {"body_70", 3, 70, true},
};

class ThinWall : public PhysicsTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(ThinWall, StopsAtItsFace) {
  const WallCase& c = GetParam();
  world.setGravity({0, 0, 0});
  Object* wall = object("Wall", {5, 0, 0});
  wall->addComponent<BoxCollider>()->size = {0.1f, 20, 20};
  Object* o = object("Thrown", {0, 0, 0});
  kShapes[c.shape].add(o);
  auto* rb = o->addComponent<RigidBody>();
  rb->mass = 5;
  rb->maxAngularVelocity = 50;
  rb->setVelocity({c.speed, 0, 0});
  if (c.spin) rb->setAngularVelocity({3, 7, 40});
  float farthest = 0;
  for (int i = 0; i < 60; ++i) {
    engine.runFrame(0.02);
    farthest = std::max(farthest, o->transform().position().x);
  }
  EXPECT_LT(farthest, 4.95f);  // the centre never reaches the wall's near face
  EXPECT_LT(rb->velocity().x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Throws, ThinWall, ::testing::ValuesIn(kWallCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::test
