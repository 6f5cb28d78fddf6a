// One physics step of a stunt-level-like scene: a bike (body, two forks, two wheels) with a
// ten-part rider held by hinges and a hip drive, rider trigger volumes, a 500-m terrain,
// 50 static and 10 moving obstacles. The bike is driven and put back at the start every
// 1000 steps so that it keeps riding on the terrain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace {

using namespace sl;

struct Mover : Component {
  float phase = 0;
  float baseY = 0;
  void onFrame() override {
    Vec3 p = transform().localPosition();
    p.y = baseY + std::sin(static_cast<float>(engine().time().time) * 2 + phase);
    transform().setLocalPosition(p);
  }
};

struct Rider : Component {
  RigidBody* rearWheel = nullptr;
  RigidBody* body = nullptr;
  ConfigurableJoint* hips = nullptr;
  std::vector<RigidBody*> all;
  Object* root = nullptr;
  int steps = 0;
  void onPhysicsStep() override {
    float dt = engine().time().fixedDeltaTime;
    rearWheel->addTorque({0, 0, -60 * dt}, ForceMode::Impulse);
    if ((steps / 100) % 3 == 0) body->addTorque({0, 0, 100 * dt * 20});
    hips->setTargetPosition({0.1f * std::sin(static_cast<float>(steps) * 0.05f), 0, 0});
    if (++steps % 1000 == 0) {
      root->transform().setLocalPosition({});  // back to the start: every body teleports
      for (RigidBody* b : all) {
        b->setVelocity({});
        b->setAngularVelocity({});
      }
    }
  }
};

// One convex MeshCollider per profile segment: the segment and the same two points 2 m
// lower, extruded over 6 m (how a terrain builder makes ground of convex pieces).
void convexPieces(Engine& engine, Object* parent, const std::vector<Vec3>& profile) {
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    Object* piece = engine.createObject("Piece", parent);
    auto* m = piece->addComponent<MeshCollider>();
    m->convex = true;
    const Vec3 a = profile[i], b = profile[i + 1];
    for (float z : {-3.0f, 3.0f})
      for (Vec3 p : {a, b, Vec3{b.x, b.y - 2, 0}, Vec3{a.x, a.y - 2, 0}}) m->vertices.push_back({p.x, p.y, z});
  }
}

struct Scene {
  Engine engine;
  int bodies = 0, joints = 0, triggers = 0;

  Object* make(const std::string& name, Vec3 pos, Object* parent, int layer) {
    Object* o = engine.createObject(name, parent);
    o->transform().setLocalPosition(pos);
    o->setLayer(layer);
    return o;
  }
  RigidBody* addBody(Object* o, float mass, bool plane = true) {
    auto* rb = o->addComponent<RigidBody>();
    rb->mass = mass;
    if (plane) rb->freezePositionZ = true;
    ++bodies;
    return rb;
  }
  HingeJoint* hinge(Object* o, RigidBody* to, Vec3 anchor, float limit) {
    auto* h = o->addComponent<HingeJoint>();
    h->connectedBody = to->refAs<RigidBody>();
    h->anchor = anchor;
    h->axis = {0, 0, 1};
    if (limit > 0) {
      h->useLimits = true;
      h->minAngle = -limit;
      h->maxAngle = limit;
    }
    ++joints;
    return h;
  }
  RigidBody* part(Object* root, const std::string& name, Vec3 pos, float radius, float length, float mass) {
    Object* o = make(name, pos, root, 10);
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = radius;
    c->height = length;
    Object* sensor = make(name + "Trigger", {0, 0, 0}, o, 10);
    auto* t = sensor->addComponent<CapsuleCollider>();
    t->radius = radius * 1.1f;
    t->height = length * 1.05f;
    t->isTrigger = true;
    ++triggers;
    return addBody(o, mass, false);
  }

  explicit Scene(bool convexTerrain = false) {
    auto& world = engine.system<PhysicsWorld>();
    // Terrain: 500 m of gentle bumps, extruded along z: one profile mesh, or 500 convex prisms.
    Object* terrain = make("Terrain", {0, 0, 0}, nullptr, 0);
    terrain->tag = "Ground";
    std::vector<Vec3> profile;
    for (int i = 0; i <= 500; ++i)
      profile.push_back({static_cast<float>(i) - 20, 0.4f * std::sin(static_cast<float>(i) * 0.3f), 0});
    if (convexTerrain)
      convexPieces(engine, terrain, profile);
    else
      terrain->addComponent<MeshCollider>()->profile = profile;
    for (int i = 0; i < 50; ++i) {
      Object* o = make("Block" + std::to_string(i), {15.0f + 9.0f * static_cast<float>(i), 0.2f, 0}, nullptr, 8);
      o->addComponent<BoxCollider>()->size = {1.5f, 0.5f, 3};
    }
    for (int i = 0; i < 10; ++i) {
      Object* o = make("Lift" + std::to_string(i), {20.0f + 45.0f * static_cast<float>(i), 3, 0}, nullptr, 8);
      o->addComponent<BoxCollider>()->size = {2, 0.3f, 3};
      auto* mv = o->addComponent<Mover>();
      mv->baseY = 3;
      mv->phase = static_cast<float>(i);
    }
    // The bike.
    Object* root = make("Bike", {0, 0, 0}, nullptr, 9);
    Object* bodyObj = make("Body", {0, 1.1f, 0}, root, 9);
    bodyObj->addComponent<BoxCollider>()->size = {1.4f, 0.4f, 0.3f};
    RigidBody* body = addBody(bodyObj, 60);
    body->freezeRotationX = body->freezeRotationY = true;
    auto fork = [&](const char* name, Vec3 pos, Vec3 size, Vec3 anchor) {
      Object* o = make(name, pos, root, 9);
      o->addComponent<BoxCollider>()->size = size;
      RigidBody* rb = addBody(o, 3);
      hinge(o, body, anchor, 3);
      return rb;
    };
    RigidBody* rearFork = fork("RearFork", {-0.45f, 0.7f, 0}, {0.6f, 0.1f, 0.1f}, {0.3f, 0, 0});
    RigidBody* frontFork = fork("FrontFork", {0.6f, 0.7f, 0}, {0.1f, 0.6f, 0.1f}, {0, 0.3f, 0});
    auto wheel = [&](const char* name, float x, RigidBody* f) {
      Object* o = make(name, {x, 0.4f, 0}, root, 9);
      auto* c = o->addComponent<CylinderCollider>();
      c->radius = 0.38f;
      c->height = 0.15f;
      c->direction = 2;
      c->friction = 1.0f;
      RigidBody* rb = addBody(o, 5);
      rb->maxAngularVelocity = 60;
      hinge(o, f, {0, 0, 0}, 0);
      return rb;
    };
    RigidBody* rearWheel = wheel("RearWheel", -0.75f, rearFork);
    wheel("FrontWheel", 0.75f, frontFork);
    // The rider: ten parts, hinged to each other, held by hands, feet and the hips.
    RigidBody* hips = part(root, "Hips", {-0.15f, 1.45f, 0}, 0.15f, 0.3f, 10);
    RigidBody* torso = part(root, "Torso", {-0.05f, 1.85f, 0}, 0.17f, 0.6f, 20);
    hinge(&torso->object(), hips, {0, -0.3f, 0}, 20);
    RigidBody *arms[2], *legs[2];
    for (int s = 0; s < 2; ++s) {
      float z = s ? 0.2f : -0.2f;
      std::string side = s ? "R" : "L";
      RigidBody* upperArm = part(root, "UpperArm" + side, {0.1f, 1.9f, z}, 0.05f, 0.3f, 2);
      hinge(&upperArm->object(), torso, {0, 0.15f, 0}, 60);
      arms[s] = part(root, "LowerArm" + side, {0.3f, 1.7f, z}, 0.04f, 0.3f, 1.5f);
      hinge(&arms[s]->object(), upperArm, {0, 0.15f, 0}, 60);
      RigidBody* thigh = part(root, "Thigh" + side, {0.05f, 1.3f, z}, 0.07f, 0.45f, 6);
      hinge(&thigh->object(), hips, {0, 0.2f, 0}, 60);
      legs[s] = part(root, "Shin" + side, {0.1f, 0.9f, z}, 0.05f, 0.45f, 4);
      hinge(&legs[s]->object(), thigh, {0, 0.2f, 0}, 60);
      hinge(&arms[s]->object(), body, {0, -0.15f, 0}, 0);  // hand on the bar
      hinge(&legs[s]->object(), body, {0, -0.2f, 0}, 0);   // foot on the peg
    }
    auto* hipDrive = hips->object().addComponent<ConfigurableJoint>();
    hipDrive->connectedBody = body->refAs<RigidBody>();
    hipDrive->positionSpring = {3000, 3000, 3000};
    hipDrive->positionDamper = {100, 100, 100};
    hipDrive->angularXMotion = hipDrive->angularYMotion = hipDrive->angularZMotion = ConfigurableJoint::Locked;
    ++joints;
    world.ignoreLayerCollision(9, 10);
    world.ignoreLayerCollision(9, 9);
    world.ignoreLayerCollision(10, 10);
    auto* rider = engine.createObject("Script")->addComponent<Rider>();
    rider->rearWheel = rearWheel;
    rider->body = body;
    rider->hips = hipDrive;
    rider->root = root;
    rider->all = root->getComponentsInChildren<RigidBody>();
    engine.runFrames(50, 0.02);  // settle
  }
};

void BM_StuntScenePhysicsStep(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.engine.runFrame(0.02);  // exactly one physics step per frame
  state.counters["bodies"] = scene.bodies;
  state.counters["joints"] = scene.joints;
  state.counters["triggers"] = scene.triggers;
  state.counters["steps"] = static_cast<double>(scene.engine.system<PhysicsWorld>().stepCount());
}
BENCHMARK(BM_StuntScenePhysicsStep)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The same scene without the engine frame around it: the physics world's step alone.
void BM_StuntSceneWorldStepOnly(benchmark::State& state) {
  Scene scene;
  auto& world = scene.engine.system<PhysicsWorld>();
  for (auto _ : state) world.physicsStep(0.02f);
}
BENCHMARK(BM_StuntSceneWorldStepOnly)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The same scene on 500 convex terrain pieces instead of one profile mesh.
void BM_StuntScenePhysicsStepConvexTerrain(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) scene.engine.runFrame(0.02);
}
BENCHMARK(BM_StuntScenePhysicsStepConvexTerrain)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// One ground probe (a ray down from above the bike) between steps, as game code asks it:
// the query first brings the world up to date, which for unchanged colliders is a compare.
void BM_StuntSceneGroundRay(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  auto& world = scene.engine.system<PhysicsWorld>();
  Object* body = scene.engine.find("Bike/Body");
  for (auto _ : state) {
    RaycastHit hit = world.raycast(body->transform().position() + Vec3{0, 2, 0}, {0, -1, 0}, 20);
    benchmark::DoNotOptimize(hit.distance);
  }
}
BENCHMARK(BM_StuntSceneGroundRay)->Arg(0)->Arg(1)->ArgName("convexTerrain")->Unit(benchmark::kMicrosecond);

// Building 500 convex terrain pieces from point lists and bringing them into the world.
void BM_ConvexTerrainBuild500(benchmark::State& state) {
  std::vector<Vec3> profile;
  for (int i = 0; i <= 500; ++i)
    profile.push_back({static_cast<float>(i), 0.4f * std::sin(static_cast<float>(i) * 0.3f), 0});
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine;
      auto& world = engine.system<PhysicsWorld>();
      Object* terrain = engine.createObject("Terrain");
      state.ResumeTiming();
      convexPieces(engine, terrain, profile);
      world.syncNow();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConvexTerrainBuild500)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
