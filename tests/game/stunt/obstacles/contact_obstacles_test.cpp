// Obstacles that look at who touched them: the gate, the floating barrels, the stretching net,
// the finish, the wheel-locking swap, the see-through walls and the two probe volumes. Real
// bike rides where the obstacle is about riding; small balls where one collider must be chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_loader.h"
#include "game/stunt/gameplay_manger.h"
#include "game/stunt/obstacles/level_triggers.h"
#include "game/stunt/obstacles/see_through.h"
#include "game/stunt/obstacles/trigger_tweens.h"
#include "obstacle_fixture.h"

namespace sl::game {
namespace {

using testing::ObstacleCourse;

// Turn between two rotations in degrees, from 0 to 180. The absolute value is there because q and
// -q are the same rotation, and the cap at 1 keeps acos from returning NaN when rounding pushes
// the dot product over 1. A dot of 0.7071 gives acos 45 degrees, doubled to 90.
float angleBetween(const Quat& a, const Quat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::fabs(dot(a.normalized(), b.normalized())))) * 57.29578f;
}

// ---------- opengate ----------

struct GateCase {
  // Becomes the end of the generated test name, so it has to be unique in the list and made of
  // letters and digits.
  const char* name;
  const char* tag;
  const char* layer;
  bool opens;
};

class GateEntry : public ::testing::TestWithParam<GateCase> {};

// Each leaf is measured against its own closed rotation, taken before the ball appears, so the
// check holds whichever way a leaf swings.
TEST_P(GateEntry, OnlyAColliderTaggedPlayerOpensTheGate) {
  const GateCase& c = GetParam();
  ObstacleCourse course;
  course.place("gate_swing.json", "Gate");
  Object* g1 = course.find("Gate/Hinge1/Gate1");
  Object* g2 = course.find("Gate/Hinge2/Gate2");
  const Quat closed1 = g1->transform().localRotation(), closed2 = g2->transform().localRotation();
  // The ball is placed right inside the trigger volume. No riding is involved, and tag and layer
  // are the two things that differ between the cases.
  course.probe(course.find("Gate/Trigger")->transform().position(), c.tag, c.layer);
  // Long enough for the whole swing: the opening cases must stand at 90 degrees by now, not merely
  // be on their way.
  course.seconds(1.2);
  const float turned1 = angleBetween(g1->transform().localRotation(), closed1);
  const float turned2 = angleBetween(g2->transform().localRotation(), closed2);
  if (c.opens) {
    EXPECT_NEAR(turned1, 90.0f, 0.1f);
    EXPECT_NEAR(turned2, 90.0f, 0.1f);
  } else {
    // This bound asks for a leaf that has not moved at all. The float just below 1 as a dot
    // product already reads as about 0.04 degrees, forty times the limit.
    EXPECT_LT(turned1, 1e-3f);
    EXPECT_LT(turned2, 1e-3f);
  }
}

// The two opening cases share the tag and differ in layer, while Untagged sits on the bike's own
// layer and stays shut. Together they show that the tag decides and the layer does not.
INSTANTIATE_TEST_SUITE_P(Obstacles, GateEntry,
                         ::testing::Values(GateCase{"Player", "Player", "Default", true},
                                           GateCase{"PlayerOnRiderLayer", "Player", "Motorcycle", true},
                                           GateCase{"Untagged", "Untagged", "Motorcycle", false},
                                           GateCase{"Ground", "Ground", "Default", false},
                                           GateCase{"Checkpoint", "Checkpoint", "Default", false},
                                           GateCase{"RagdollPart", "Untagged", "Ragdoll", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real bike rides at the closed gate from a standing start: it opens in time and the bike
// rides through; with the gate's component switched off the same ride is stopped by the leaves.
TEST(GateRide, TheBikeRidesThroughTheOpeningGateAndIsStoppedByAClosedOne) {
  // Both rides are the same but for the gate's component, and each builds its own course, so
  // nothing of the open gate is left for the shut one.
  for (bool gateWorks : {true, false}) {
    SCOPED_TRACE(gateWorks ? "gate opens" : "gate stays shut");
    ObstacleCourse course;
    course.place("gate_swing.json", "Gate");
    if (!gateWorks) course.find("Gate/Trigger")->getComponent<opengate>()->setEnabled(false);
    Motorcycle_Controller& bike = course.spawnBike(-8);
    course.key(Key::Up, true);
    // The result tells whether the bike got beyond x=16 before the 8 seconds ran out. With the
    // gate shut the time has to run out, so that ride takes the full 8 seconds.
    const bool passed = course.until([&] { return bike.body->position().x > 16.0f; }, 8.0);
    if (gateWorks) {
      EXPECT_TRUE(passed);
      EXPECT_FALSE(Motorcycle_Controller::crash);
    } else {
      // The shut gate must hold the bike well short of the goal: not passing x=16 would also be
      // true of a bike that broke through and stopped at 15.
      EXPECT_FALSE(passed);
      EXPECT_LT(bike.body->position().x, 10.5f);
    }
  }
}

// ---------- barell_floating ----------

std::vector<Object*> barrels(ObstacleCourse& course, const std::string& inst) {
  std::vector<Object*> out;
  // The names count from 1 and the vector from 0, so row[0] is Barrel1. A caller should check the
  // entries before using them, as the ride below does.
  for (int i = 1; i <= 7; ++i) out.push_back(course.find(inst + "/Row/Barrel" + std::to_string(i)));
  return out;
}

// Follows the whole row during one ride: how deep each barrel went while the bike crossed, then
// whether all of them came back to rest height.
TEST(BarrelsRide, BarrelsSinkUnderTheRidingBikeAndFloatBackAfterIt) {
  ObstacleCourse course({{1.0f, 8.7f}});
  course.place("barrels_floating.json", "Barrels");
  std::vector<Object*> row = barrels(course, "Barrels");
  for (Object* b : row) ASSERT_NE(b, nullptr);
  Motorcycle_Controller& bike = course.spawnBike(-12);
  // Zero is the rest height, so a barrel that is never pressed keeps 0 and is not counted as sunk.
  std::vector<float> lowest(row.size(), 0.0f);
  course.key(Key::Up, true);
  const bool across = course.until(
      [&] {
        // The depths are sampled inside the polled condition because barrels rise again behind the
        // bike. Reading them after the crossing would miss the dip.
        for (std::size_t i = 0; i < row.size(); ++i)
          lowest[i] = std::min(lowest[i], row[i]->transform().localPosition().y);
        return bike.body->position().x > 14.0f;
      },
      10.0);
  ASSERT_TRUE(across);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  // A barrel counts as sunk beyond 0.05, a quarter of the full 0.2 depth, so a slight tremble is
  // not taken for a press.
  const int sunk = static_cast<int>(std::count_if(lowest.begin(), lowest.end(), [](float y) { return y < -0.05f; }));
  EXPECT_GE(sunk, 3) << "barrels the wheels pressed down";
  for (float y : lowest) EXPECT_GE(y, -0.2f - 1e-4f) << "never below the sinking depth";
  course.key(Key::Up, false);
  // The bike is past x=14 by now, and the row gets 1.5 seconds to rise before each barrel is
  // compared with its rest height.
  course.seconds(1.5);
  for (Object* b : row) EXPECT_NEAR(b->transform().localPosition().y, 0.0f, 1e-4f);
}

struct BarrelEndCase {
  const char* name;
  bool riderLeaves;  // false: another object touches and leaves while the rider stays
};

class BarrelContactEnd : public ::testing::TestWithParam<BarrelEndCase> {};

// The end of any contact lifts the barrel, not just the end of the one that sank it. In the second
// case the weight is still lying on top when the barrel comes up.
TEST_P(BarrelContactEnd, TheBarrelFloatsBackWhenAnyContactEnds) {
  ObstacleCourse course({{-1.0f, 10.0f}});
  course.place("barrels_floating.json", "Barrels");
  Object* barrel = course.find("Barrels/Row/Barrel4");
  // The spot is 0.85 above the barrel's position. The weight starts 0.01 higher and settles onto
  // the barrel, which gives a contact that begins during the run.
  const Vec3 top = barrel->transform().position() + Vec3{0, 0.55f + 0.3f, 0};
  // A resting weight on the bike's layer presses the barrel down.
  Object* rider = course.probe(top + Vec3{0, 0.01f, 0}, "Untagged", "Motorcycle", true);
  course.seconds(0.3);
  // Without this the last check would also pass for a barrel that had never gone down.
  ASSERT_LT(barrel->transform().localPosition().y, -0.05f);
  if (GetParam().riderLeaves) {
    rider->setActive(false);
  } else {
    // Another body brushes the barrel's side and goes: its begin does not sink, its end lifts.
    Object* other = course.probe(barrel->transform().position() + Vec3{0.84f, 0, 0}, "Untagged", "Default");
    // The side contact needs a few frames to begin, because a contact that never began has no end
    // to report.
    course.frames(3);
    // The weight stays active, so the one contact that ends here is the side one.
    other->setActive(false);
  }
  course.seconds(1.1);
  EXPECT_NEAR(barrel->transform().localPosition().y, 0.0f, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, BarrelContactEnd,
                         ::testing::Values(BarrelEndCase{"RiderLeaves", true}, BarrelEndCase{"OtherLeaves", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The weights carry the Player tag on purpose: if the barrel went by tag, as the gate does, it
// would sink here.
TEST(BarrelContact, ABodyOffTheRidersLayerDoesNotSinkIt) {
  ObstacleCourse course({{-1.0f, 10.0f}});
  course.place("barrels_floating.json", "Barrels");
  Object* barrel = course.find("Barrels/Row/Barrel4");
  const Vec3 top = barrel->transform().position() + Vec3{0, 0.55f + 0.3f, 0};
  for (const char* layer : {"Default", "Ragdoll", "Obstacle"}) {
    SCOPED_TRACE(layer);
    Object* weight = course.probe(top + Vec3{0, 0.01f, 0}, "Player", layer, true);
    course.seconds(0.5);
    EXPECT_NEAR(barrel->transform().localPosition().y, 0.0f, 1e-5f);
    // The weight is taken away and two frames pass before the next one appears in the same spot,
    // so the layers are tried one at a time.
    weight->setActive(false);
    course.frames(2);
  }
}

// ---------- jali_collion ----------

struct NetCase {
  const char* name;
  const char* layer;
  // Expected local y scale of the net: 5 when stretched, 1 when left as it was.
  float scaleY;
};

class NetStretch : public ::testing::TestWithParam<NetCase> {};

TEST_P(NetStretch, TheNetStretchesOnlyUnderTheBikesLayerWithinATenthOfASecond) {
  const NetCase& c = GetParam();
  ObstacleCourse course({{2.0f, 10.0f}});
  course.place("net_stretch.json", "Net");
  Object* net = course.find("Net/Net");
  course.probe(net->transform().position() + Vec3{0, 0.31f, 0}, "Untagged", c.layer, true);
  // Contact within a few steps, then 0.1 s of stretching.
  course.seconds(0.1 + 0.1);
  // At 0.2 seconds the scale must already be at its final value, which bounds the speed of the
  // stretch as well as its size.
  EXPECT_NEAR(net->transform().localScale().y, c.scaleY, 1e-4f);
  course.seconds(1.0);
  // The second look, a second later, catches a net that stretches and then springs back.
  EXPECT_NEAR(net->transform().localScale().y, c.scaleY, 1e-4f) << "it stays stretched";
}

// All three balls are Untagged, so the different results can come from the layer alone.
INSTANTIATE_TEST_SUITE_P(Obstacles, NetStretch,
                         ::testing::Values(NetCase{"RiderLayer", "Motorcycle", 5.0f},
                                           NetCase{"DefaultLayer", "Default", 1.0f},
                                           NetCase{"RagdollLayer", "Ragdoll", 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetStretchRide, TheBikeLandingOnTheNetStretchesItAndRidesOn) {
  ObstacleCourse course({{2.0f, 10.0f}});
  course.place("net_stretch.json", "Net");
  Object* net = course.find("Net/Net");
  Motorcycle_Controller& bike = course.spawnBike(-10);
  course.key(Key::Up, true);
  ASSERT_TRUE(course.until([&] { return bike.body->position().x > 13.0f; }, 10.0));
  // Read once the bike is beyond x=13, so it also covers the net keeping its shape after the
  // landing.
  EXPECT_FLOAT_EQ(net->transform().localScale().y, 5.0f);
  EXPECT_FALSE(Motorcycle_Controller::crash);
}

// ---------- finish_line ----------

class SpyManager : public GameplayManger {
 public:
  // The overrides count calls and do not pass them on to the base class, so the base dialog code
  // does not run and the ride can go on after the line.
  int completes = 0;
  int fails = 0;
  void level_complete_dailoug() override { ++completes; }
  void level_fail_dailoug() override { ++fails; }
};

TEST(FinishRide, TheBikeCrossingTheLineCompletesTheLevelOnce) {
  ObstacleCourse course;
  Object* managerObject = course.engine.createObject("Manager");
  auto* manager = managerObject->addComponent<SpyManager>();
  course.place("finish_line.json", "Finish", {12, 0, 0});
  Motorcycle_Controller& bike = course.spawnBike(-2);
  course.key(Key::Up, true);
  // The ride continues 8 units beyond the line at x=12, and half a second more after that, so a
  // second completion from a later part of the bike would show in the count.
  ASSERT_TRUE(course.until([&] { return bike.body->position().x > 20.0f; }, 10.0));
  course.seconds(0.5);
  EXPECT_EQ(manager->completes, 1);
  EXPECT_EQ(manager->fails, 0) << "the rider touching the finish is no failure";
  EXPECT_TRUE(BodyTrigger::finish) << "the rider's own finish flow saw the line too";
}

struct FinishCase {
  const char* name;
  std::vector<const char*> tags;  // one ball per tag enters
  int completes;
};

// Uses single balls instead of the bike, which gives control over which tags enter and in which
// order.
class FinishEntry : public ::testing::TestWithParam<FinishCase> {};

TEST_P(FinishEntry, PlayerEntriesCompleteTheLevelOncePerRun) {
  const FinishCase& c = GetParam();
  ObstacleCourse course;
  auto* manager = course.engine.createObject("Manager")->addComponent<SpyManager>();
  course.place("finish_line.json", "Finish", {5, 0, 0});
  // Each ball enters 1 unit above the one before, at 0.5 and then 1.5, so two balls at the same x
  // do not start inside each other.
  float y = 0.5f;
  for (const char* tag : c.tags) {
    course.probe({5, y, 0}, tag, "Motorcycle");
    y += 1.0f;
    // Lets this entry be handled before the next ball comes, which makes the order in the tags
    // list matter.
    course.frames(2);
  }
  course.seconds(0.2);
  EXPECT_EQ(manager->completes, c.completes);
}

// TwoPlayerColliders shows that a second player entry adds nothing. OtherThenPlayer shows that a
// foreign entry does not use up the one completion.
INSTANTIATE_TEST_SUITE_P(Obstacles, FinishEntry,
                         ::testing::Values(FinishCase{"OnePlayer", {"Player"}, 1},
                                           FinishCase{"TwoPlayerColliders", {"Player", "Player"}, 1},
                                           FinishCase{"Untagged", {"Untagged"}, 0},
                                           FinishCase{"GroundAndSs", {"Ground", "ss"}, 0},
                                           FinishCase{"OtherThenPlayer", {"Untagged", "Player"}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FinishEntry, ALevelMadeActiveAgainCanBeCompletedAgain) {
  ObstacleCourse course;
  auto* manager = course.engine.createObject("Manager")->addComponent<SpyManager>();
  course.place("finish_line.json", "Finish", {5, 0, 0});
  Object* first = course.probe({5, 1, 0});
  course.frames(3);
  ASSERT_EQ(manager->completes, 1);
  // The first ball goes before the level is switched off. Were it still standing in the line at
  // re-enabling, the second completion could come from it instead of the new ball.
  first->setActive(false);
  course.level->setActive(false);
  course.frames(1);
  course.level->setActive(true);
  course.frames(1);
  course.probe({5, 1, 0});
  course.frames(3);
  // The spy adds up over both runs: one completion before the level was switched off and one
  // after.
  EXPECT_EQ(manager->completes, 2);
}

TEST(FinishEntry, WithoutAManagerAnErrorLineSaysSoAndNothingBreaks) {
  ObstacleCourse course;
  course.place("finish_line.json", "Finish", {5, 0, 0});
  // Emptied after the finish is placed, so the message searched for below must come from the
  // ball's entry.
  log::clear();
  course.probe({5, 1, 0});
  course.frames(3);
  bool said = false;
  for (const LogLine& l : log::recent())
    said |= l.text.find("no level in the scene hears the finish") != std::string::npos;
  EXPECT_TRUE(said);
  // A finish that nobody heard does not mark itself as completed.
  EXPECT_FALSE(course.find("Finish/Line")->getComponent<finish_line>()->completed());
}

// ---------- object_active ----------

TEST(BrakeZoneRide, EnteringSwapsTheSignalAndPutsTheBrakeOn) {
  ObstacleCourse course;
  course.place("brake_zone.json", "Brake", {6, 0, 0});
  Object* red = course.find("Brake/Signal/Red");
  Object* green = course.find("Brake/Signal/Green");
  // The starting lamps are checked first, because the swap proves nothing if red was already lit.
  ASSERT_FALSE(red->activeSelf());
  ASSERT_TRUE(green->activeSelf());
  Motorcycle_Controller& bike = course.spawnBike(-4);
  course.key(Key::Up, true);
  // No brake key is pressed in this ride, so the brake can come on from the zone alone.
  ASSERT_TRUE(course.until([&] { return bike.brake; }, 6.0)) << "the rear wheel locks at the zone";
  EXPECT_TRUE(red->activeSelf());
  EXPECT_FALSE(green->activeSelf());
  EXPECT_GT(bike.body->position().x, 4.0f);
  // The wheel is checked a frame after the brake flag is seen, which gives the controller a step
  // to turn the flag into a lock.
  course.frames(1);
  EXPECT_TRUE(bike.rearWheel->freezeRotationZ) << "locked";
}

// The zone's brake lets go when the rider gives gas after it came on, or once the bike has
// left the zone; a brake the rider holds himself is his to let go.
TEST(BrakeZoneRide, TheZonesBrakeLetsGoOnGasOrPastTheZone) {
  struct Case {
    const char* name;
    bool gasLetGoAndPressed;  // off the gas inside the zone, then on again
    bool riderBrakes;         // the rider holds the brake key from the zone on
    bool released;            // the brake is off in the end
  };
  const Case cases[] = {
      {"gas held through: free past the zone", false, false, true},
      {"gas pressed again inside: free at once", true, false, true},
      {"the rider's own brake stays", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObstacleCourse course;
    course.place("brake_zone.json", "Brake", {6, 0, 0});
    Motorcycle_Controller& bike = course.spawnBike(-4);
    course.key(Key::Up, true);
    ASSERT_TRUE(course.until([&] { return bike.brake; }, 6.0));
    // The brake flag does not tell who is braking. This second query does, and the last case needs
    // the difference: there the brake ends up on while the zone's hold is over.
    ASSERT_TRUE(bike.zoneBraking());
    if (c.riderBrakes) {
      // Off the gas and on the brake himself (both keys at once would ask for neither).
      course.key(Key::Up, false);
      course.key(Key::Down, true);
    }
    if (c.gasLetGoAndPressed) {
      course.key(Key::Up, false);
      // One frame with the key up makes the next press a new one. Gas held right through from
      // before the zone does not free the bike, as the first case shows.
      course.frames(1);
      EXPECT_TRUE(bike.brake) << "letting go of the gas frees nothing";
      course.key(Key::Up, true);
      course.frames(1);
      EXPECT_FALSE(bike.brake) << "gas given again lets go at once";
      // The rear wheel is the last part of the bike to leave, so its place below x=7 shows that
      // the gas freed the brake and not the way out.
      EXPECT_LT(bike.rearWheel->position().x, 7.0f) << "while the bike is still in the zone";
    } else if (!c.riderBrakes) {
      // The zone is a metre wide: the brake holds until the last part of the bike is out.
      ASSERT_TRUE(course.until([&] { return !bike.brake; }, 3.0));
      EXPECT_GT(bike.rearWheel->position().x, 7.0f) << "let go only past the zone";
    }
    // Long enough to leave the zone in all three cases, so what remains of the brake is the
    // rider's own key.
    course.seconds(3.0);
    EXPECT_EQ(!bike.brake, c.released);
    EXPECT_FALSE(bike.zoneBraking()) << "the bike has left the zone";
    if (c.released) {
      EXPECT_FALSE(bike.rearWheel->freezeRotationZ);
      EXPECT_GT(bike.body->position().x, 10.0f) << "the bike rides on past the zone under gas";
    }
  }
}

TEST(BrakeZone, ASetBikeFieldBrakesThatBikeWhoeverEnters) {
  // The field may name the bike's root or one of its parts.
  for (bool part : {false, true}) {
    SCOPED_TRACE(part ? "a part of the bike" : "the bike's root");
    ObstacleCourse course;
    // The zone stands at x=30 and the bike waits at -4 without gas, so it cannot ride in. An
    // untagged ball sets the zone off, and the bike field is the one link between them.
    course.place("brake_zone.json", "Brake", {30, 0, 0});
    Motorcycle_Controller& bike = course.spawnBike(-4);
    auto* zone = course.find("Brake/Trigger")->getComponent<object_active>();
    zone->bike = part ? bike.body->object().ref() : bike.object().ref();
    course.probe(course.find("Brake/Trigger")->transform().position(), "Untagged", "Default");
    course.frames(3);
    EXPECT_TRUE(bike.brake);
  }
}

// ---------- see-through walls ----------

std::string lookOf(Object* o) {
  // A look is told by the name of the object that holds the material. No renderer or no material
  // gives an empty string, which fails a comparison instead of reading through null.
  auto* r = o->getComponent<MeshRenderer>();
  Material* m = r ? r->sharedMaterial() : nullptr;
  return m ? m->object().name.str() : "";
}

TEST(SeeThroughRide, TheHouseFrontTurnsSeeThroughWhileTheBikeIsInsideAndBackAfter) {
  ObstacleCourse course;
  course.place("glass_walls.json", "House", {4, 0, 0});
  // Three different looks, so a wall that got its neighbour's material back on leaving would be
  // noticed.
  const std::vector<std::pair<const char*, const char*>> walls = {
      {"House/FrontLeft", "Brick"}, {"House/FrontMid", "Plaster"}, {"House/FrontRight", "Timber"}};
  for (auto [path, look] : walls) ASSERT_EQ(lookOf(course.find(path)), look);
  Motorcycle_Controller& bike = course.spawnBike(-4);
  course.key(Key::Up, true);
  ASSERT_TRUE(course.until([&] { return bike.body->position().x > 10.0f; }, 6.0));
  for (auto [path, look] : walls) EXPECT_EQ(lookOf(course.find(path)), "SeeThrough") << path;
  EXPECT_EQ(lookOf(course.find("House/BackWall")), "Plaster") << "only the three containers";
  ASSERT_TRUE(course.until([&] { return bike.body->position().x > 20.0f; }, 6.0));
  for (auto [path, look] : walls) EXPECT_EQ(lookOf(course.find(path)), look) << path;
}

// The first ball has the bike's layer without the tag, the second the tag without the layer. The
// walls answer the second one, so the tag is what counts.
TEST(SeeThrough, OnlyThePlayerTurnsTheWallsSeeThrough) {
  ObstacleCourse course;
  course.place("glass_walls.json", "House");
  Object* ball = course.probe({6, 1, 0}, "Untagged", "Motorcycle");
  course.frames(3);
  EXPECT_EQ(lookOf(course.find("House/FrontMid")), "Plaster");
  // Removed first, so the Player ball is alone in the volume when the walls change.
  ball->setActive(false);
  course.probe({6, 1, 0}, "Player", "Default");
  course.frames(3);
  EXPECT_EQ(lookOf(course.find("House/FrontMid")), "SeeThrough");
}

TEST(SeeThrough, TheAirDuctClearsWhileInsideAndStartsItsFanOnLeaving) {
  ObstacleCourse course;
  course.place("air_duct.json", "Duct");
  Object* fan = course.find("Duct/Fan");
  auto* anim = fan->getComponent<AnimationPlayer>();
  ASSERT_FALSE(anim->enabled());
  Object* ball = course.probe({5, 1, 0});
  course.frames(3);
  EXPECT_EQ(lookOf(course.find("Duct/NearWall")), "SeeThrough");
  EXPECT_EQ(lookOf(course.find("Duct/Roof")), "SeeThrough");
  EXPECT_EQ(lookOf(course.find("Duct/FarWall")), "Steel");
  EXPECT_FALSE(anim->enabled());
  // Moving the ball to x=20 ends the contact while it stays active, so the exit is tested by
  // movement and not by switching off.
  ball->transform().setLocalPosition({20, 1, 0});
  course.frames(3);
  EXPECT_EQ(lookOf(course.find("Duct/NearWall")), "Duct");
  EXPECT_EQ(lookOf(course.find("Duct/Roof")), "Duct");
  EXPECT_TRUE(anim->enabled());
  // Taken after the animation is enabled, so the difference is motion and not a jump at the start.
  // The wait is short because angleBetween folds at 180: a turn of 350 degrees would read as 10.
  const Quat before = fan->transform().localRotation();
  course.seconds(0.2);
  EXPECT_GT(angleBetween(fan->transform().localRotation(), before), 20.0f) << "the fan turns";
}

// Too few containers is a content error when the scene loads, not a crash at the first entry.
struct ShortCase {
  const char* name;
  const char* component;
  int containers;
  // Text the load error must contain. It states the number the component requires, not the number
  // given.
  const char* needs;
};

class SeeThroughContent : public ::testing::TestWithParam<ShortCase> {};

// Writes a small scene with too few walls to a temporary folder, loads it with an engine of its
// own, and expects an error that names both the shortage and the object.
TEST_P(SeeThroughContent, TooFewContainersAreReportedWhenTheSceneLoads) {
  const ShortCase& c = GetParam();
  // The case name is part of the folder name, so the cases do not write over each other's scene.
  const auto dir = std::filesystem::temp_directory_path() / ("sl_see_through_" + std::string(c.name));
  std::filesystem::create_directories(dir / "scenes");
  std::string containers, looks;
  for (int i = 0; i < c.containers; ++i) {
    // The comma goes before every item but the first: two containers give "Wall0", "Wall1", and
    // none leaves an empty list.
    containers += std::string(i ? ", " : "") + "\"Wall" + std::to_string(i) + "\"";
    looks += std::string(i ? ", " : "") + "\"Look\"";
  }
  std::string walls;
  // Here every wall has a leading comma, because the Look object always stands before them in the
  // scene.
  for (int i = 0; i < c.containers; ++i) walls += ", {\"name\": \"Wall" + std::to_string(i) + "\"}";
  // The two components take MContainer in different forms: object_trans gets a list with one look
  // per wall, Transparent_object a single look.
  const bool many = std::string(c.component) == "object_trans";
  // The stream is a temporary that closes at the end of this statement, so the file is fully
  // written before the engine reads it.
  std::ofstream(dir / "scenes" / "Short.json")
      << "{\"objects\": [{\"name\": \"Look\", \"components\": [{\"type\": \"Material\"}]}" << walls
      << ", {\"name\": \"Zone\", \"components\": [{\"type\": \"" << c.component << "\", \"container\": [" << containers
      << "], \"container_trans\": \"Look\", \"MContainer\": " << (many ? "[" + looks + "]" : "\"Look\"") << "}]}]}";
  EngineOptions o;
  o.assetsDir = dir.string();
  Engine engine(o);
  try {
    engine.loadSceneNow("Short");
    // ADD_FAILURE does not return from the test as FAIL would, so the temporary folder is still
    // removed below.
    ADD_FAILURE() << "loaded without complaint";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find(c.needs), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Zone"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, SeeThroughContent,
                         ::testing::Values(ShortCase{"ThreeWallsTwoGiven", "object_trans", 2, "needs 3 containers"},
                                           ShortCase{"ThreeWallsNoneGiven", "object_trans", 0, "needs 3 containers"},
                                           ShortCase{"TwoWallsOneGiven", "Transparent_object", 1,
                                                     "needs 2 containers"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Components added in code get their containers from no scene file, so the shortage shows up when
// a ball comes and goes. Entering and leaving together must give one line per component, not one
// per event.
TEST(SeeThrough, AComponentAddedWithoutContainersWritesOneErrorAndChangesNothing) {
  ObstacleCourse course;
  Object* zone = course.engine.createObject("Zone");
  zone->transform().setLocalPosition({50, 1, 0});
  auto* box = zone->addComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {2, 2, 2};
  zone->addComponent<object_trans>();
  zone->addComponent<Transparent_object>();
  // Cleared after both components are added, so the count covers the ball's visit alone.
  log::clear();
  Object* ball = course.probe({50, 1, 0});
  course.frames(3);
  ball->setActive(false);
  course.frames(2);
  int lines = 0;
  for (const LogLine& l : log::recent()) lines += l.text.find("containers") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 2) << "one line per component";
}

// ---------- Finish_triger and TurnCameras ----------

TEST(ProbeVolumes, FinishTrigerLogsSsAndTheEnteringName) {
  ObstacleCourse course;
  Object* zone = course.engine.createObject("Zone");
  zone->transform().setLocalPosition({50, 1, 0});
  auto* box = zone->addComponent<BoxCollider>();
  box->isTrigger = true;
  zone->addComponent<Finish_triger>();
  log::clear();
  Object* ball = course.probe({50, 1, 0}, "Untagged", "Default");
  course.frames(3);
  std::vector<std::string> lines;
  // Other levels are skipped, so ordinary log output does not disturb the count of one.
  for (const LogLine& l : log::recent())
    if (l.level == LogLevel::Error) lines.push_back(l.text);
  ASSERT_EQ(lines.size(), 1u);
  // The name follows directly with no space between: a ball named Ball would log ssBall.
  EXPECT_EQ(lines[0], "ss" + ball->name);
}

TEST(ProbeVolumes, TurnCamerasSeesThePlayerComeAndGoAndChangesNothingElse) {
  ObstacleCourse course;
  Object* zone = course.engine.createObject("Zone");
  zone->transform().setLocalPosition({50, 1, 0});
  auto* box = zone->addComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {4, 4, 4};
  auto* cams = zone->addComponent<TurnCameras>();
  Object* other = course.probe({50, 1, 0}, "Untagged", "Default");
  course.frames(3);
  // The untagged ball is inside the volume at this point and must not be counted. It stays there
  // while the player enters, so the later 1 is the player alone.
  EXPECT_EQ(cams->playerContacts(), 0);
  Object* player = course.probe({50, 2, 0});
  course.frames(3);
  EXPECT_EQ(cams->playerContacts(), 1);
  player->setActive(false);
  other->setActive(false);
  course.frames(2);
  // Both balls are switched off, and the count returns to 0 rather than -1, so the untagged ball's
  // leaving is ignored just as its entry was.
  EXPECT_EQ(cams->playerContacts(), 0);
  EXPECT_EQ(zone->transform().localPosition().x, 50.0f);
}

}  // namespace
}  // namespace sl::game
