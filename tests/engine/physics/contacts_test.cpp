// Trigger and collision events, the layer matrix, ignored pairs, and contacts that end
// because a collider went away. All on real Bullet through the engine.
#include <functional>

#include "engine/physics/physics_fixture.h"

namespace sl::test {
namespace {

// Builds small scenes, runs the engine and reads what ContactLog components recorded: which side
// heard an event, whom it named and on which step. One table supplies trigger scenes together with
// the receiver and other name pairs to check, a second supplies ways to take a touching ball out
// of play, and the remaining tests set up their scenes in place. Logs are attached before the
// frames whose events they must catch. Where timing matters, a test reads the physics step count
// just before a frame and expects the event to carry that number.
struct Expect {
  const char* receiver;  // object whose ContactLog is checked
  const char* other;     // the other side's object name in every event
};

struct TriggerCase {
  const char* name;
  // Gets the running test so a case can use the fixture's helpers. The test reads the returned
  // object's velocity and looks under it for receivers that are its children.
  std::function<Object*(PhysicsTest&)> build;  // returns the moving body's object
  std::vector<Expect> expect;
};

class TriggerPass : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

const TriggerCase kTriggerCases[] = {
    {"ball falls through a static trigger",
     [](PhysicsTest& t) {
       Object* trig = t.object("Checkpoint", {0, 2, 0});
       auto* box = trig->addComponent<BoxCollider>();
       box->size = {2, 0.5f, 2};
       box->isTrigger = true;
       trig->addComponent<ContactLog>();
       auto [ball, rb] = t.body<SphereCollider>("Ball", {0, 5, 0});
       ball->addComponent<ContactLog>();
       return ball;
     },
     {{"Checkpoint", "Ball"}, {"Ball", "Checkpoint"}}},
    {"trigger on a body's child passes a static bar",
     [](PhysicsTest& t) {
       // The bar spans x 0.7 to 1.3. The rider's sphere reaches only 0.3 and misses it, while the
       // sensor, 3 wide, reaches 1.5 and sweeps over it. So the trigger events can come from the
       // sensor alone. The rider hears them too, as the body's object, but the bar is told of
       // "Sensor", not "Rider".
       Object* bar = t.object("Bar", {1.0f, 2, 0});
       bar->addComponent<BoxCollider>()->size = {0.6f, 0.2f, 1};
       bar->addComponent<ContactLog>();
       Object* rider = t.object("Rider", {0, 5, 0});
       rider->addComponent<SphereCollider>()->radius = 0.3f;
       rider->addComponent<RigidBody>();
       rider->addComponent<ContactLog>();
       Object* sensor = t.object("Sensor", {0, 0, 0}, rider);
       auto* s = sensor->addComponent<BoxCollider>();
       s->size = {3, 0.5f, 1};
       s->isTrigger = true;
       sensor->addComponent<ContactLog>();
       return rider;
     },
     {{"Sensor", "Bar"}, {"Rider", "Bar"}, {"Bar", "Sensor"}}},
    {"kinematic body carried through a static trigger",
     [](PhysicsTest& t) {
       Object* trig = t.object("Gate", {0, 2, 0});
       auto* box = trig->addComponent<BoxCollider>();
       box->size = {2, 0.5f, 2};
       box->isTrigger = true;
       trig->addComponent<ContactLog>();
       auto [car, rb] = t.body("Car", {0, 5, 0});
       rb->isKinematic = true;
       struct Lift : Component {
         // Moves a fixed 0.1 per frame, not per second, so the run needs enough frames. With a
         // half height of 0.5 the car must get from 5 to below 1.25 to leave the gate, which takes
         // 38 frames.
         void onFrame() override { transform().setLocalPosition(transform().localPosition() - Vec3{0, 0.1f, 0}); }
       };
       car->addComponent<Lift>();
       car->addComponent<ContactLog>();
       return car;
     },
     {{"Gate", "Car"}, {"Car", "Gate"}}},
};

TEST_P(TriggerPass, GivesExactlyOneEntryAndOneExitAndNeverPushes) {
  Object* mover = GetParam().build(*this);
  run(1.8);
  for (const Expect& e : GetParam().expect) {
    auto* log = engine.find(e.receiver) ? engine.find(e.receiver)->getComponent<ContactLog>() : nullptr;
    // A receiver with no log reachable through the engine lookup, such as the sensor under the
    // rider, is looked up below the moving object.
    if (!log) log = mover->transform().find(e.receiver)->getComponent<ContactLog>();
    ASSERT_NE(log, nullptr) << e.receiver;
    // The exact size also rules out repeated entries and stray collision events, which a count by
    // kind would let through.
    ASSERT_EQ(log->entries.size(), 2u) << e.receiver;
    EXPECT_EQ(log->entries[0].kind, "trigger enter") << e.receiver;
    EXPECT_EQ(log->entries[1].kind, "trigger exit") << e.receiver;
    EXPECT_EQ(log->entries[0].other, e.other);
    EXPECT_EQ(log->entries[1].other, e.other);
    EXPECT_LT(log->entries[0].step, log->entries[1].step);
  }
  // A kinematic body is moved by its script, so the free fall speed says nothing about it. For the
  // others 1.8 s of falling gives about -17.66, and a push from the trigger would show up as a
  // difference.
  if (auto* rb = mover->getComponent<RigidBody>(); rb && !rb->isKinematic) {
    EXPECT_NEAR(rb->velocity().y, -9.81f * 1.8f, 0.3f);  // free fall: the trigger did not push
  }
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerPass, ::testing::ValuesIn(kTriggerCases), [](const auto& info) {
  std::string n = info.param.name;
  // GoogleTest accepts only letters, digits and underscores in these names, so "body's child"
  // becomes "body_s_child". The cast keeps a negative char from reaching isalnum, where it would
  // be undefined.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The collider sits on a child of the body, so the two answers differ: the other object is the
// wheel, with its own tag and layer, while the other body object is the bike.
TEST_F(PhysicsTest, ContactReportsTheOtherSideWithItsBodyAndParents) {
  Object* g = ground();
  auto* groundLog = g->addComponent<ContactLog>();
  struct Probe : Component {
    Object* otherBody = nullptr;
    Object* otherParent = nullptr;
    // Starts at a value no layer has, so reading 9 later proves that the handler ran.
    int layer = -1;
    void onCollisionEnter(const Contact& c) override {
      otherBody = c.otherBodyObject;
      otherParent = c.otherObject->transform().parent();
      layer = c.otherObject->layer();
    }
  };
  auto* probe = g->addComponent<Probe>();
  Object* bike = object("Bike", {0, 2, 0});
  bike->addComponent<RigidBody>();
  Object* wheel = object("Wheel", {0, -0.5f, 0}, bike);
  wheel->setLayer(9);
  wheel->tag = "Player";
  wheel->addComponent<SphereCollider>()->radius = 0.3f;
  run(2);
  ASSERT_EQ(groundLog->count("collision enter"), 1);
  EXPECT_EQ(groundLog->entries[0].other, "Wheel");
  EXPECT_EQ(groundLog->entries[0].tag, "Player");
  EXPECT_EQ(probe->otherBody, bike);
  EXPECT_EQ(probe->otherParent, bike);
  EXPECT_EQ(probe->layer, 9);
}

TEST_F(PhysicsTest, LayerPairIgnoredThenReEnabledWhileOverlappingCollidesAtOnce) {
  // Ten units thick so that the box is still deep inside when the pair is enabled again. It falls
  // at roughly 8 units a second by then, about 0.17 per frame, and cannot drop out below.
  Object* g = ground(0, {40, 10, 40});
  g->setLayer(9);
  auto [box, rb] = body("Rider", {0, 3, 0});
  box->setLayer(10);
  auto* log = box->addComponent<ContactLog>();
  world.ignoreLayerCollision(9, 10);
  // Asked in the opposite order to the call above, since a layer pair has no direction.
  EXPECT_TRUE(world.layersIgnored(10, 9));
  // Stops as soon as the box has sunk in. The limit of 200 frames, 4 s, keeps a box that landed on
  // the ground from looping forever, and the assertion after it reports that case.
  for (int i = 0; i < 200 && box->transform().position().y > -0.5f; ++i) engine.runFrame(0.02);
  ASSERT_LE(box->transform().position().y, -0.5f) << "the ignored pair did not pass through";
  EXPECT_EQ(log->entries.size(), 0u);
  float sunk = box->transform().position().y;
  // Taken before the frame: the count of steps so far is also the number the next step's events
  // carry.
  std::int64_t step = engine.time().physicsStepCount;
  world.ignoreLayerCollision(9, 10, false);
  engine.runFrame(0.02);
  ASSERT_EQ(log->count("collision enter"), 1);
  EXPECT_EQ(log->entries[0].step, step);  // the very next step
  run(1);
  // Still overlapping when the pair came back, the box must be pushed up and out, not merely
  // reported.
  EXPECT_GT(box->transform().position().y, sunk);
}

TEST_F(PhysicsTest, LayerPairIgnoredWhileTouchingEndsTheContactAtOnce) {
  Object* g = ground();
  g->setLayer(9);
  auto [box, rb] = body("Rider", {0, 0.5f, 0});
  box->setLayer(10);
  auto* log = box->addComponent<ContactLog>();
  run(1);
  ASSERT_EQ(log->count("collision enter"), 1);
  world.ignoreLayerCollision(10, 9);
  std::int64_t step = engine.time().physicsStepCount;
  engine.runFrame(0.02);
  ASSERT_EQ(log->count("collision exit"), 1);
  EXPECT_EQ(log->entries.back().step, step);
  run(1);
  // The exit alone could be only a report. One second of free fall from 0.5 ends near -4.4, so
  // this shows that the ground has stopped holding the box as well.
  EXPECT_LT(box->transform().position().y, -2.0f);
}

TEST_F(PhysicsTest, LayerMatrixAppliesToTriggers) {
  for (bool ignore : {true, false}) {
    // A new engine per pass, so that the layer setting and the objects of the first pass cannot
    // affect the second.
    Engine e;
    auto& w = e.system<PhysicsWorld>();
    Object* trig = e.createObject("Trigger");
    trig->transform().setLocalPosition({0, 2, 0});
    trig->setLayer(10);
    auto* box = trig->addComponent<BoxCollider>();
    box->size = {2, 0.5f, 2};
    box->isTrigger = true;
    auto* log = trig->addComponent<ContactLog>();
    Object* ball = e.createObject("Ball");
    ball->transform().setLocalPosition({0, 4, 0});
    ball->setLayer(9);
    ball->addComponent<SphereCollider>();
    ball->addComponent<RigidBody>();
    w.ignoreLayerCollision(9, 10, ignore);
    e.runFor(1.5);
    EXPECT_EQ(log->count("trigger enter"), ignore ? 0 : 1) << "ignored " << ignore;
  }
}

// The boxes start 4 apart and never meet, so each one's fate depends on its own pair with the
// platform. The single log entry shows that the ignored pair raises no event either.
TEST_F(PhysicsTest, IgnoredColliderPairPassesThroughAndOthersStillCollide) {
  Object* platform = ground();
  auto* log = platform->addComponent<ContactLog>();
  auto [ghost, ghostBody] = body("Ghost", {-2, 2, 0});
  auto [solid, solidBody] = body("Solid", {2, 2, 0});
  world.ignoreCollision(ghost->getComponent<BoxCollider>(), platform->getComponent<BoxCollider>());
  EXPECT_TRUE(world.collisionIgnored(platform->getComponent<BoxCollider>(), ghost->getComponent<BoxCollider>()));
  run(2);
  EXPECT_LT(ghost->transform().position().y, -5.0f);
  EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
  ASSERT_EQ(log->entries.size(), 1u);
  EXPECT_EQ(log->entries[0].other, "Solid");
}

TEST_F(PhysicsTest, IgnoringTwoCollidersOfOneBodyKeepsItsOtherColliders) {
  // A body with two colliders: only the ignored one passes through the bar.
  Object* bar = object("Bar", {0, 0, 0});
  bar->addComponent<BoxCollider>()->size = {10, 0.2f, 10};
  Object* bike = object("Bike", {0, 2, 0});
  auto* rb = bike->addComponent<RigidBody>();
  // Keeps High straight above the body's origin. A tilt would change the rest height worked out
  // below.
  rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
  Object* low = object("Low", {0, -1, 0}, bike);
  low->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  Object* high = object("High", {0, 1, 0}, bike);
  high->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  world.ignoreCollision(low->getComponent<BoxCollider>(), bar->getComponent<BoxCollider>());
  run(3);
  // Low passed the bar; High rests on it: High's centre at 0.1 + 0.25, the body's origin 1 below.
  EXPECT_NEAR(bike->transform().position().y, -0.65f, 0.03f);
}

struct RemovalCase {
  const char* name;
  std::function<void(Object* ball)> remove;
};

class ContactEndsWithCollider : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

// Each way ends the same two contacts by a different route. With the parent deactivated, nothing
// is called on the ball itself, so the change has to reach it through the hierarchy.
const RemovalCase kRemovals[] = {
    {"object destroyed", [](Object* b) { b->destroy(); }},
    {"object deactivated", [](Object* b) { b->setActive(false); }},
    {"parent deactivated", [](Object* b) { b->transform().parent()->setActive(false); }},
    {"collider disabled", [](Object* b) { b->getComponent<SphereCollider>()->setEnabled(false); }},
    {"collider destroyed", [](Object* b) { b->getComponent<SphereCollider>()->destroy(); }},
};

// The ball starts both resting on the ground and inside the zone, so one removal must end a
// collision and a trigger contact together. The totals of two entries also require that the static
// zone and the ground, whose faces meet at y 0, raise nothing between themselves.
TEST_P(ContactEndsWithCollider, RaisesOneExitAndNothingAfter) {
  Object* g = ground();
  auto* log = g->addComponent<ContactLog>();
  Object* holder = object("Holder", {0, 0, 0});
  Object* ball = object("Ball", {0, 0.5f, 0}, holder);
  ball->addComponent<SphereCollider>();
  ball->addComponent<RigidBody>();
  Object* trig = object("Zone", {0, 0.5f, 0});
  auto* zone = trig->addComponent<BoxCollider>();
  zone->isTrigger = true;
  auto* zoneLog = trig->addComponent<ContactLog>();
  run(1);
  ASSERT_EQ(log->count("collision enter"), 1);
  ASSERT_EQ(zoneLog->count("trigger enter"), 1);
  GetParam().remove(ball);
  run(1);
  EXPECT_EQ(log->count("collision exit"), 1);
  EXPECT_EQ(zoneLog->count("trigger exit"), 1);
  EXPECT_EQ(log->entries.size(), 2u);
  EXPECT_EQ(log->entries.back().other, "Ball");
  EXPECT_EQ(zoneLog->entries.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Removals, ContactEndsWithCollider, ::testing::ValuesIn(kRemovals), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(PhysicsTest, HandlersThatDestroyOrDeactivateDuringEventsAreSafe) {
  // A crash handler that deactivates its own object on entry, and a pickup that destroys
  // whatever touches it: nothing crashes, and no side hears an exit before its entry.
  struct Deactivator : Component {
    void onTriggerEnter(const Contact&) override { object().setActive(false); }
  };
  struct Destroyer : Component {
    // Destroys the ball while its entry is still being handed out. The ground's log listens to the
    // same event and must still get the entry, and later the exit.
    void onCollisionEnter(const Contact& c) override { c.otherObject->destroy(); }
  };
  Object* g = ground();
  g->addComponent<Destroyer>();
  auto* groundLog = g->addComponent<ContactLog>();
  for (int i = 0; i < 4; ++i) {
    auto [b, rb] = body<SphereCollider>("Ball" + std::to_string(i), {static_cast<float>(i) * 1.5f, 3, 0});
    b->addComponent<ContactLog>();
    Object* sensor = object("Sensor", {0, 0, 0}, b);
    auto* s = sensor->addComponent<SphereCollider>();
    s->isTrigger = true;
    // Reaches 0.1 beyond the ball's own radius of 0.5, so it meets the ground before the ball
    // does. Neighbours are 1.5 apart and two sensors span 1.2, so they do not touch each other.
    s->radius = 0.6f;
    sensor->addComponent<Deactivator>();
    // Gives half of the sensors a second listener, on the very object that is deactivated during
    // the event.
    if (i % 2) sensor->addComponent<ContactLog>();
  }
  run(2);
  // Each sensor touched the ground first, deactivated itself (its contact ended), and then
  // each ball landed and was destroyed (its contact ended too).
  EXPECT_EQ(groundLog->count("trigger enter"), 4);
  EXPECT_EQ(groundLog->count("trigger exit"), 4);
  EXPECT_EQ(groundLog->count("collision enter"), 4);
  EXPECT_EQ(groundLog->count("collision exit"), 4);
  for (std::size_t i = 0; i < groundLog->entries.size(); ++i)
    if (groundLog->entries[i].kind.find("exit") != std::string::npos) {
      // Looks for an earlier entry with the same name. The balls have numbered names and are
      // matched one by one. The sensors share a name, so for them the counts above do the rest.
      bool entered = false;
      for (std::size_t k = 0; k < i; ++k)
        entered = entered || (groundLog->entries[k].other == groundLog->entries[i].other &&
                              groundLog->entries[k].kind.find("enter") != std::string::npos);
      EXPECT_TRUE(entered) << groundLog->entries[i].other;
    }
  EXPECT_EQ(engine.find("Ball0"), nullptr);
}

// The lift has no body and is moved only through its transform, at 1 unit per second. The crate
// must keep up: half the lift's height plus half its own puts its centre 1.0 above the lift's.
TEST_F(PhysicsTest, MovedStaticColliderCarriesABodyAndTriggersWhereItIs) {
  struct Elevator : Component {
    void onFrame() override {
      transform().setLocalPosition(transform().localPosition() + Vec3{0, 1.0f * engine().time().deltaTime, 0});
    }
  };
  Object* lift = object("Lift", {0, -0.5f, 0});
  lift->addComponent<BoxCollider>()->size = {4, 1, 4};
  lift->addComponent<Elevator>();
  auto [box, rb] = body("Crate", {0, 0.5f, 0});
  run(2);
  EXPECT_NEAR(box->transform().position().y, lift->transform().position().y + 1.0f, 0.05f);
  // A static trigger moved onto a body at rest (the body sleeps): it still reports the entry.
  Object* ring = object("Ring", {0, 20, 0});
  auto* t = ring->addComponent<SphereCollider>();
  t->isTrigger = true;
  auto* log = ring->addComponent<ContactLog>();
  run(0.5);
  // Far above the crate the ring hears nothing, so the entry counted after the move can only come
  // from its new place.
  EXPECT_EQ(log->entries.size(), 0u);
  ring->transform().setLocalPosition(box->transform().position());
  // A single frame: the moved trigger has to be noticed on the next step, without the crate having
  // to move into it.
  engine.runFrame(0.02);
  EXPECT_EQ(log->count("trigger enter"), 1);
}

}  // namespace
}  // namespace sl::test
