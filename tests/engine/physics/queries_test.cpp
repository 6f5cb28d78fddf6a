// Ray queries, and physics components built from a template file.
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/physics_fixture.h"
#include "engine/scene/scene_loader.h"

namespace sl::test {
namespace {

// Each ray is cast straight down, so the expected distance is the origin's height minus the height
// of the top it should hit. When expectTag is null the test checks only for a miss and
// expectDistance is not read.
struct RayCase {
  const char* name;
  Vec3 origin;
  float maxDistance;
  std::uint32_t mask;
  bool hitTriggers;
  const char* expectTag;  // nullptr: a miss
  float expectDistance;
};

// The targets stand 5 m apart along x, so a ray's x picks the one target it can meet above the
// ground. Each is a box centred at 0.5 with its top at 1: a ray from height 3 meets it after 2 m,
// and meets the ground after 3 m if the target is skipped.
class Raycast : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
 public:
  void SetUp() override {
    ground();  // tagged "Ground", top at 0, layer 0
    add("Crate", {5, 0.5f, 0}, 8, false);
    add("Hidden", {10, 0.5f, 0}, 2, false);  // "Ignore Raycast"
    add("Checkpoint", {15, 0.5f, 0}, 0, true);
    Object* bike = object("Bike", {20, 0.5f, 0});
    bike->addComponent<RigidBody>()->isKinematic = true;
    // The wheel sits at its parent's origin, so its box is in the world at {20, 0.5, 0}. The tag
    // is on this child and not on the object with the body, so the test can tell which of the two
    // a hit reports.
    Object* wheel = object("Wheel", {0, 0, 0}, bike);
    wheel->tag = "Player";
    wheel->addComponent<BoxCollider>();
  }
  // The tag doubles as the object's name. Pass a layer that the rows of kRays rely on: their masks
  // let layers 8 and 2 through or leave them out.
  void add(const char* tag, Vec3 pos, int layer, bool trigger) {
    Object* o = object(tag, pos);
    o->tag = tag;
    o->setLayer(layer);
    o->addComponent<BoxCollider>()->isTrigger = trigger;
  }
};

const RayCase kRays[] = {
    {"hits the ground", {0, 3, 0}, 10, kDefaultRaycastLayers, false, "Ground", 3},
    {"misses past its length", {0, 3, 0}, 2.5f, kDefaultRaycastLayers, false, nullptr, 0},
    {"hits what is nearest", {5, 3, 0}, 10, kDefaultRaycastLayers, false, "Crate", 2},
    {"mask skips a layer", {5, 3, 0}, 10, kDefaultRaycastLayers & ~(1u << 8), false, "Ground", 3},
    {"default skips Ignore Raycast", {10, 3, 0}, 10, kDefaultRaycastLayers, false, "Ground", 3},
    {"all layers see Ignore Raycast", {10, 3, 0}, 10, kAllLayers, false, "Hidden", 2},
    {"triggers are skipped by default", {15, 3, 0}, 10, kDefaultRaycastLayers, false, "Ground", 3},
    {"triggers on request", {15, 3, 0}, 10, kDefaultRaycastLayers, true, "Checkpoint", 2},
    {"a body's child collider", {20, 3, 0}, 10, kDefaultRaycastLayers, false, "Player", 2},
    {"unbounded length",
     {0, 300, 0},
     std::numeric_limits<float>::infinity(),
     kDefaultRaycastLayers,
     false,
     "Ground",
     300},
};

TEST_P(Raycast, ReportsTagAndDistanceOfWhatItHits) {
  const RayCase& rc = GetParam();
  RaycastHit hit = world.raycast(rc.origin, {0, -1, 0}, rc.maxDistance, rc.mask, rc.hitTriggers);
  // A miss has no object or collider to look at, so this case must return before the checks below,
  // which dereference both.
  if (!rc.expectTag) {
    EXPECT_FALSE(hit.hit);
    return;
  }
  ASSERT_TRUE(hit.hit);
  EXPECT_EQ(hit.tag, rc.expectTag);
  EXPECT_EQ(hit.object->tag, rc.expectTag);
  EXPECT_EQ(&hit.collider->object(), hit.object);
  // The tolerance grows with the length: 3 mm for a 3 m ray, 0.3 m for the 300 m one, and never
  // under 1 mm.
  EXPECT_NEAR(hit.distance, rc.expectDistance, 1e-3f * std::max(1.0f, rc.expectDistance));
  EXPECT_NEAR(hit.point.y, rc.origin.y - rc.expectDistance, 1e-3f * std::max(1.0f, rc.expectDistance));
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rays, Raycast, ::testing::ValuesIn(kRays), [](const auto& info) {
  std::string n = info.param.name;
  // GoogleTest takes only letters, digits and underscores in a parameter name, so "a body's child
  // collider" becomes "a_body_s_child_collider". Two rows must not become equal this way, since
  // names in a suite have to be unique.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(PhysicsTest, RaySeesACollidersNewPlaceWithoutAStep) {
  ground();
  Object* crate = object("Crate", {0, 0.5f, 0});
  crate->tag = "Crate";
  crate->addComponent<BoxCollider>();
  EXPECT_EQ(world.raycast({0, 5, 0}, {0, -1, 0}, 10).tag, "Crate");
  crate->transform().setLocalPosition({30, 0.5f, 0});  // moved by a script, no physics step since
  EXPECT_EQ(world.raycast({0, 5, 0}, {0, -1, 0}, 10).tag, "Ground");
  // The ground ends at x = 20, so at x = 30 the crate is all there is to hit: from height 5 down
  // to its top at 1 is 4 m.
  RaycastHit hit = world.raycast({30, 5, 0}, {0, -1, 0}, 10);
  EXPECT_EQ(hit.tag, "Crate");
  EXPECT_NEAR(hit.distance, 4, 1e-3f);
}

TEST_F(PhysicsTest, RayReportsTheHitBody) {
  ground();
  auto [o, rb] = body("Box", {0, 0.5f, 0});
  RaycastHit hit = world.raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.hit);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.collider, o->getComponent<BoxCollider>());
}

TEST(PhysicsScene, TemplateBuildsBodiesCollidersAndJointsWithTheirFields) {
  EngineOptions options;
  options.assetsDir = std::string(STUNTLINE_TEST_DIR) + "/fixtures/physics";
  Engine engine(options);
  Object* root = engine.instantiate("templates/pendulum.json", {0, 0, 0}, Quat{});
  ASSERT_NE(root, nullptr);
  Object* bob = root->transform().find("Bob");
  auto* rb = bob->getComponent<RigidBody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_FLOAT_EQ(rb->mass, 2);
  EXPECT_TRUE(rb->freezePositionZ);
  auto* hinge = bob->getComponent<HingeJoint>();
  ASSERT_NE(hinge, nullptr);
  // The reference must lead to the Hook built in this same instance, so the pointers themselves
  // are compared.
  EXPECT_EQ(hinge->connectedBody.get(), root->transform().find("Hook")->getComponent<RigidBody>());
  EXPECT_TRUE(root->transform().find("Bob/Sensor")->getComponent<SphereCollider>()->isTrigger);
  auto* seat = root->transform().find("Seat")->getComponent<ConfigurableJoint>();
  ASSERT_NE(seat, nullptr);
  EXPECT_FLOAT_EQ(seat->positionSpring.y, 500);
  auto* ground = root->transform().find("Ground")->getComponent<MeshCollider>();
  ASSERT_EQ(ground->profile.size(), 3u);
  // It simulates: the bob swings within its limits, hanging from the hook.
  bob->getComponent<RigidBody>()->addForce({5, 0, 0}, ForceMode::Impulse);
  engine.runFor(2);
  // This point is fixed in the bob's own space, half a metre above its centre. Its height must
  // hold within 3 cm after the push, while the rest of the bob is free to turn about it.
  Vec3 top = bob->transform().transformPoint({0, 0.5f, 0});
  EXPECT_NEAR(top.y, 4.5f, 0.03f);
  EXPECT_LE(std::fabs(hinge->angle()), 21.0f);
  EXPECT_EQ(bob->getComponent<BoxCollider>()->attachedRigidbody(), rb);
  // The sensor is on a child object, yet its collider must count as part of the bob's body.
  EXPECT_EQ(root->transform().find("Bob/Sensor")->getComponent<SphereCollider>()->attachedRigidbody(), rb);
  auto& world = engine.system<PhysicsWorld>();
  EXPECT_EQ(world.raycast({-5, 3, 0}, {0, -1, 0}, 5).tag, "Ground");
}

TEST(PhysicsScene, BadFieldInATemplateIsAClearError) {
  auto dir = std::filesystem::temp_directory_path() / "stuntline-physics-bad";
  std::filesystem::create_directories(dir / "templates");
  {
    // The stream lives in its own block so that the file is flushed and closed before the engine
    // reads it.
    std::ofstream f(dir / "templates" / "bad.json");
    f << R"({"objects":[{"name":"B","components":[{"type":"RigidBody","mass":"heavy"}]}]})";
  }
  EngineOptions options;
  options.assetsDir = dir.string();
  Engine engine(options);
  SceneLoader::clearCache();
  try {
    engine.instantiate("templates/bad.json", {}, Quat{});
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("RigidBody.mass"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sl::test

namespace sl::test {
namespace {

// The ground probe of a wheel starts at the wheel's centre: the wheel itself is not hit.
class RayFromInside : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(RayFromInside, DoesNotHitTheColliderItStartsIn) {
  ground();
  Object* w = object("RearWheel", {0, 0.35f, 0});
  w->tag = "Wheel";
  switch (GetParam()) {
    case 0: w->addComponent<SphereCollider>()->radius = 0.35f; break;
    case 1: {
      auto* c = w->addComponent<CylinderCollider>();
      c->radius = 0.35f;
      c->height = 0.15f;
      // Direction 2 lays the axis along z, so the wheel stands on its rim and reaches the ground
      // with its radius of 0.35, not with half its height, 0.075.
      c->direction = 2;
      break;
    }
    default: w->addComponent<BoxCollider>()->size = {0.7f, 0.7f, 0.7f}; break;
  }
  w->addComponent<RigidBody>();
  // All three shapes reach 0.35 below the centre, just touching the ground. A length of 0.4 goes 5
  // cm past that, so the ground is in range.
  RaycastHit hit = world.raycast({0, 0.35f, 0}, {0, -1, 0}, 0.4f);
  ASSERT_TRUE(hit.hit);
  EXPECT_EQ(hit.tag, "Ground");
  EXPECT_NEAR(hit.distance, 0.35f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RayFromInside, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace sl::test

namespace sl::test {
namespace {

// Where the poses of a small pile end up after kinematic toggles of two of its boxes, the
// later-made box toggled first; with a ray query between the two toggles or without one.
std::vector<Vec3> pileAfterToggles(bool queryBetween) {
  // Each call builds its own engine, so two runs share no state and differ only in the queries.
  Engine engine;
  PhysicsWorld& world = engine.system<PhysicsWorld>();
  Object* g = engine.createObject("Ground");
  g->transform().setLocalPosition({0, -0.5f, 0});
  g->addComponent<BoxCollider>()->size = {40, 1, 40};
  std::vector<Object*> boxes;
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 4; ++i) {
    Object* o = engine.createObject("Box" + std::to_string(i));
    // The sideways offsets and growing tilts make an uneven pile: box 1 starts at x 0.3, height
    // 1.52, turned 4 degrees, and box 3 at x 0.3, height 3.56, turned 12. Its motion depends on
    // how the contacts are solved.
    o->transform().setLocalPosition({0.3f * static_cast<float>(i % 2), 0.5f + 1.02f * static_cast<float>(i), 0});
    o->transform().setLocalRotation(Quat::euler({0, 0, 4.0f * static_cast<float>(i)}));
    o->addComponent<BoxCollider>();
    bodies.push_back(o->addComponent<RigidBody>());
    boxes.push_back(o);
  }
  engine.runFor(0.3);
  bodies[2]->isKinematic = true;
  // The ray passes well beside the pile and its result is dropped. It is here for its side effect:
  // if a query applied waiting field changes itself, box 2 would change before box 1 in this run
  // only.
  if (queryBetween) (void)world.raycast({5, 5, 0}, {0, -1, 0}, 20);
  bodies[1]->isKinematic = true;
  engine.runFor(0.2);
  bodies[2]->isKinematic = false;
  if (queryBetween) (void)world.raycast({5, 5, 0}, {0, -1, 0}, 20);
  bodies[1]->isKinematic = false;
  // The long last run gives a small difference in solving order time to grow into different poses.
  engine.runFor(1.5);
  std::vector<Vec3> out;
  for (Object* o : boxes) out.push_back(o->transform().position());
  return out;
}

// Field changes reach the world once a step, in one order, whenever game code makes them: a
// query in between (a frame-timed routine asking for the ground) does not reorder the solver.
TEST(PhysicsFields, AQueryBetweenKinematicTogglesLeavesTheRideTheSame) {
  const std::vector<Vec3> plain = pileAfterToggles(false), queried = pileAfterToggles(true);
  ASSERT_EQ(plain.size(), queried.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    // The comparison is exact on purpose: both runs must do the same arithmetic in the same order,
    // and a tolerance would hide a small reordering.
    EXPECT_EQ(plain[i].x, queried[i].x);
    EXPECT_EQ(plain[i].y, queried[i].y);
    EXPECT_EQ(plain[i].z, queried[i].z);
  }
}

}  // namespace
}  // namespace sl::test
