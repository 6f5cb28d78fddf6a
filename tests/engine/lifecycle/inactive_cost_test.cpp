// Inactive objects cost the physics nothing: on the real gameplay scene (every stunt level, race
// track and bike of the game, most of them hidden) Bullet holds exactly the colliders, bodies
// and joints of active objects, and showing and hiding a whole stunt level a thousand times,
// with the world stepping between, leaves the world and the engine as they were.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/stunt/course/course_ride.h"

namespace sl {
namespace {

// The colliders, bodies and joints on every object, counted apart for active and hidden ones.
struct Counted {
  std::size_t activeColliders = 0, activeBodies = 0, activeJoints = 0, hidden = 0;
};

void countFrom(Object* o, Counted& n) {
  const bool on = o->activeInHierarchy();
  for (const auto& c : o->components()) {
    const bool counts = !c->destroyed() && (!on || c->enabled());
    if (!counts) continue;
    if (dynamic_cast<Collider*>(c.get())) on ? ++n.activeColliders : ++n.hidden;
    if (dynamic_cast<RigidBody*>(c.get())) on ? ++n.activeBodies : ++n.hidden;
    if (dynamic_cast<Joint*>(c.get())) on ? ++n.activeJoints : ++n.hidden;
  }
  for (Object* ch : o->transform().children()) countFrom(ch, n);
}

Counted count(Engine& e) {
  Counted n;
  for (Object* r : e.roots()) countFrom(r, n);
  return n;
}

// A second stunt level from its template, far below the one being ridden, and hidden.
Object* spareLevel(Engine& e, const char* file) {
  Object* level = e.instantiate(file, {0, -2000, 0}, Quat{});
  level->setActive(false);
  return level;
}

TEST(InactiveObjects, OnlyActiveObjectsHaveBulletObjectsInTheGameplayScene) {
  for (int level : {1, 12}) {
    SCOPED_TRACE(level);
    game::CourseRideOptions o;
    o.level = level;
    game::CourseRide ride(o, nullptr);
    Engine& e = ride.engine();
    Object* spare = spareLevel(e, "levels/level_05.json");
    for (int f = 0; f < 30; ++f) ride.frame();
    Counted inSpare;
    countFrom(spare, inSpare);
    ASSERT_GT(inSpare.hidden, 20u) << "the hidden level has colliders";
    const Counted n = count(e);
    auto& world = e.system<PhysicsWorld>();
    world.syncNow();
    const PhysicsWorld::Census c = world.census();
    EXPECT_EQ(c.colliders, n.activeColliders);
    EXPECT_EQ(c.bodies, n.activeBodies);
    EXPECT_EQ(c.joints, n.activeJoints);
    // Each body is one Bullet object with its colliders as a compound; each collider without a
    // body (or a trigger) is one of its own: never more Bullet objects than records.
    EXPECT_LE(c.bulletObjects, c.colliders + c.bodies);
    EXPECT_GT(c.bulletObjects, c.bodies);
  }
}

// Activating builds the level's shapes and bodies again each time; deactivating drops them.
TEST(InactiveObjects, ShowingAndHidingALevelAThousandTimesLeavesNothingBehind) {
  game::CourseRideOptions o;
  o.level = 1;
  game::CourseRide ride(o, nullptr);
  Engine& e = ride.engine();
  Object* spare = spareLevel(e, "levels/level_05.json");
  for (int f = 0; f < 30; ++f) ride.frame();
  auto& world = e.system<PhysicsWorld>();
  world.syncNow();
  const PhysicsWorld::Census hidden = world.census();

  spare->setActive(true);
  ride.frame();
  world.syncNow();
  const PhysicsWorld::Census shown = world.census();
  const std::size_t objects = e.objectCount();  // the level's first start builds its ground and batches once
  EXPECT_GT(shown.colliders, hidden.colliders + 20) << "the level's colliders join the world";
  EXPECT_GT(shown.bulletObjects, hidden.bulletObjects + 20);

  for (int round = 0; round < 1000; ++round) {
    spare->setActive(false);
    if (round % 3 == 0) world.syncNow();
    if (round % 7 == 0) ride.frame();
    spare->setActive(true);
    if (round % 3 == 1) world.syncNow();
  }
  world.syncNow();
  EXPECT_EQ(world.census(), shown);
  spare->setActive(false);
  ride.frame();
  world.syncNow();
  EXPECT_EQ(world.census(), hidden) << "hidden again, the world is as it was";
  EXPECT_EQ(e.objectCount(), objects) << "nothing made on the way stays";
}

}  // namespace
}  // namespace sl
