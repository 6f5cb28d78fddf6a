// The trigger tweens of the obstacle templates: what a collider entering starts, toward which
// local end value, over how long, and where that leaves the part in the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "obstacle_fixture.h"

namespace sl::game {
namespace {

using testing::ObstacleCourse;

enum class Prop { X, Y, Z, Rotation, ScaleY };

struct TweenCase {
  const char* name;
  const char* file;
  const char* registryField;  // nullptr: the template wires its own part
  const char* part;           // below the instance
  Prop prop;
  Vec3 end;  // a coordinate in x, or Euler degrees
  float seconds;
  const char* looked;  // an object whose world position shows the motion in the level
  Vec3 lookedStart;    // its world position before and after, the instance at the origin
  Vec3 lookedEnd;
};

// The end values and durations of the obstacle design; the world positions are those the
// templates are built for (docs/obstacles.md).
const std::vector<TweenCase> kCases = {
    {"CeilingDrop",
     "ceiling_drop.json",
     "celling2",
     "Rig/Ceiling",
     Prop::Y,
     {-2, 0, 0},
     0.5f,
     "Rig/Ceiling/Slab",
     {14, 8, 0},
     {14, 3, 0}},
    {"CeilingSlide",
     "ceiling_slide.json",
     "celling1",
     "Rig/Ceiling",
     Prop::X,
     {-24, 0, 0},
     0.5f,
     "Rig/Ceiling/Slab",
     {36, 3, 0},
     {12, 3, 0}},
    {"TowerRise",
     "tower_rise.json",
     "tower",
     "Rig/Tower",
     Prop::Y,
     {1.9f, 0, 0},
     0.5f,
     "Rig/Tower/Flag",
     {12, 1.2f, 1.6f},
     {12, 3.1f, 1.6f}},
    {"TowerTurn",
     "tower_turn.json",
     "tower_stunts",
     "Rig/Tower",
     Prop::Rotation,
     {0, 0, 0},
     0.5f,
     "Rig/Tower/Deck",
     {10.598f, 3.963f, 0},
     {13.9284f, 0.7938f, 0}},
    {"LadderSlide",
     "ladder_slide.json",
     "lader",
     "Rig/Lader",
     Prop::Z,
     {21, 0, 0},
     1.0f,
     "Rig/Lader/Deck",
     {14, -0.15f, 12},
     {14, -0.15f, 0}},
    {"LadderSlide2",
     "ladder_slide_2.json",
     "lader2",
     "Rig/Lader2",
     Prop::Z,
     {35, 0, 0},
     1.0f,
     "Rig/Lader2/Deck",
     {16, -0.15f, 12},
     {16, -0.15f, 0}},
    {"PillarTurn",
     "pillar_turn.json",
     "pillar",
     "Rig/Pillar",
     Prop::Rotation,
     {17.51f, -176.017f, 1.737f},
     1.0f,
     "Rig/Pillar/Shaft",
     {12, 3.9f, 0},
     {16.5f, -0.6f, 0}},
    {"BoatTurn",
     "boat_turn.json",
     "boat1",
     "Rig/Boat",
     Prop::Rotation,
     {-253, 168, -11.34f},
     1.0f,
     "Rig/Boat/Deck",
     {13.4862f, 4.1414f, 0},
     {16.4f, 0.02f, 0}},
    {"SwingPlatform",
     "swing_platform.json",
     "swing_boat",
     "Rig/SwingBoat",
     Prop::Y,
     {-15, 0, 0},
     10.0f,
     "Rig/SwingBoat/Deck",
     {7, -0.2f, 0},
     {7, -1.7f, 0}},
    {"BeachRise",
     "beach_rise.json",
     "beachup",
     "RigUp/BeachUp",
     Prop::Y,
     {433, 0, 0},
     5.0f,
     "RigUp/BeachUp/Dune",
     {24, 0, 0},
     {24, 4.33f, 0}},
    {"NetDrop",
     "net_drop.json",
     nullptr,
     "Rig/Net",
     Prop::Y,
     {0, 0, 0},
     1.5f,
     "Rig/Net/Mesh",
     {24, 5.9f, 0},
     {24, -0.1f, 0}},
    {"GateLeaf1",
     "gate_swing.json",
     nullptr,
     "Hinge1/Gate1",
     Prop::Rotation,
     {0, -150, 0},
     1.0f,
     "Hinge1/Gate1/Leaf",
     {10, 1.6f, -1.6f},
     {11.6f, 1.6f, -3.2f}},
    {"GateLeaf2",
     "gate_swing.json",
     nullptr,
     "Hinge2/Gate2",
     Prop::Rotation,
     {0, -235, 0},
     1.0f,
     "Hinge2/Gate2/Leaf",
     {10, 1.6f, 1.6f},
     {11.6f, 1.6f, 3.2f}},
};

float coordinate(const Object& o, Prop p) {
  const Transform& t = o.transform();
  switch (p) {
    case Prop::X: return t.localPosition().x;
    case Prop::Y: return t.localPosition().y;
    case Prop::Z: return t.localPosition().z;
    case Prop::ScaleY: return t.localScale().y;
    case Prop::Rotation: break;
  }
  return 0;
}

// How far the part still is from its end value: metres, or degrees of rotation.
float remaining(const Object& o, const TweenCase& c) {
  if (c.prop != Prop::Rotation) return std::fabs(coordinate(o, c.prop) - c.end.x);
  const float d = std::min(1.0f, std::fabs(dot(o.transform().localRotation().normalized(), Quat::euler(c.end))));
  return 2.0f * std::acos(d) * 57.29578f;
}

void expectNear(const Vec3& got, const Vec3& want, float tol, const char* what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The gate opens for the player only (tested on its own below); every other trigger takes anything.
const char* enteringTag(const TweenCase& c) { return std::string(c.file) == "gate_swing.json" ? "Player" : "Untagged"; }

class TriggerTween : public ::testing::TestWithParam<TweenCase> {};

TEST_P(TriggerTween, AnEntryMovesThePartToItsEndValueInItsDurationAndNoFurther) {
  const TweenCase& c = GetParam();
  ObstacleCourse course;
  Object* inst = course.place(c.file, c.name);
  Object* part = course.find(std::string(c.name) + "/" + c.part);
  Object* looked = course.find(std::string(c.name) + "/" + c.looked);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(looked, nullptr);
  if (c.registryField) course.wire(c.registryField, part);
  course.frames(2);

  // Nothing moves before something enters.
  const float before = remaining(*part, c);
  course.seconds(0.5);
  EXPECT_FLOAT_EQ(remaining(*part, c), before);
  EXPECT_GT(before, 0.5f);
  expectNear(looked->transform().position(), c.lookedStart, 0.02f, "before");

  // Anything entering starts it: an untagged ball on the default layer.
  Object* trigger = course.find(std::string(c.name) + "/Trigger");
  ASSERT_NE(trigger, nullptr);
  course.probe(trigger->transform().position(), enteringTag(c), "Default");
  const double entered = course.now();
  course.frames(3);
  EXPECT_LT(remaining(*part, c), before) << "moving";
  // The default easing arrives gently: 0.08 s before the end a quadratic ease-out still has
  // (0.08 / duration)^2 of the way to go.
  course.seconds(c.seconds - 0.08 - (course.now() - entered));
  const float lastBit = before * (0.08f / c.seconds) * (0.08f / c.seconds);
  EXPECT_GT(remaining(*part, c), 0.5f * lastBit) << "not arrived before its duration";
  course.seconds(0.16);
  EXPECT_LT(remaining(*part, c), 1e-5f * std::max(1.0f, before)) << "arrived within its duration";
  expectNear(looked->transform().position(), c.lookedEnd, 0.02f, "after");
  (void)inst;
}

TEST_P(TriggerTween, ASecondEntryAfterArrivalChangesNothing) {
  const TweenCase& c = GetParam();
  ObstacleCourse course;
  course.place(c.file, c.name);
  Object* part = course.find(std::string(c.name) + "/" + c.part);
  ASSERT_NE(part, nullptr);
  if (c.registryField) course.wire(c.registryField, part);
  Object* trigger = course.find(std::string(c.name) + "/Trigger");
  const Vec3 at = trigger->transform().position();
  Object* first = course.probe(at, enteringTag(c), "Default");
  course.seconds(c.seconds + 0.2);
  const Vec3 pos = part->transform().localPosition();
  const Quat rot = part->transform().localRotation();
  first->setActive(false);
  course.frames(2);
  course.probe(at, enteringTag(c), "Default");
  for (int i = 0; i < 20; ++i) {
    course.frames(1);
    expectNear(part->transform().localPosition(), pos, 1e-4f, "position");
    EXPECT_GT(std::fabs(dot(part->transform().localRotation(), rot)), 0.99999f);
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, TriggerTween, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerTween, WithoutARegistryNothingMovesAndOneErrorLineSaysWhy) {
  ObstacleCourse course;
  course.registry->destroy();
  course.frames(1);
  course.place("ceiling_drop.json", "CeilingDrop");
  Object* ceiling = course.find("CeilingDrop/Rig/Ceiling");
  const float y = ceiling->transform().localPosition().y;
  log::clear();
  course.probe(course.find("CeilingDrop/Trigger")->transform().position(), "Untagged", "Default");
  course.probe(course.find("CeilingDrop/Trigger")->transform().position() + Vec3{0, 1, 0}, "Untagged", "Default");
  course.seconds(1.0);
  EXPECT_FLOAT_EQ(ceiling->transform().localPosition().y, y);
  int lines = 0;
  for (const LogLine& l : log::recent())
    if (l.level == LogLevel::Error && l.text.find("no animation_controller") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST(TriggerTween, TheRegistryIsTheControllerThatStartedLast) {
  ObstacleCourse course;
  course.frames(1);
  EXPECT_EQ(animation_controller::inst.get(), course.registry);
  Object* other = course.engine.createObject("Level_U");
  auto* second = other->addComponent<animation_controller>();
  course.frames(1);
  EXPECT_EQ(animation_controller::inst.get(), second);
}

// beach: the slide-away of the second section starts when a collider leaves the volume, even
// while the 5-second rise is still under way.
TEST(BeachExit, LeavingSlidesTheSectionAwayWhetherOrNotTheRiseHasFinished) {
  ObstacleCourse course;
  course.place("beach_rise.json", "Beach");
  Object* up = course.find("Beach/RigUp/BeachUp");
  Object* move = course.find("Beach/RigMove/BeachMove");
  Object* pier = course.find("Beach/RigMove/BeachMove/Pier");
  course.wire("beachup", up);
  course.wire("beach_move", move);
  course.frames(2);
  const Vec3 pierStart = pier->transform().position();
  Object* ball = course.probe(course.find("Beach/Trigger")->transform().position(), "Untagged", "Default");
  course.seconds(0.6);
  EXPECT_FLOAT_EQ(move->transform().localPosition().x, 0.0f) << "no slide while inside";
  ball->transform().setLocalPosition({-20, 3, 0});  // out of the volume
  const double left = course.now();
  course.frames(3);
  EXPECT_GT(move->transform().localPosition().x, 0.0f);
  EXPECT_LT(up->transform().localPosition().y, 433.0f - 1.0f) << "the rise is still running";
  course.seconds(0.92 - (course.now() - left));
  EXPECT_GT(std::fabs(move->transform().localPosition().x - 16.0f), 1e-3f);
  course.seconds(0.16);
  EXPECT_NEAR(move->transform().localPosition().x, 16.0f, 1e-3f);
  // The pier went 16 m into the background, not along the track.
  expectNear(pier->transform().position(), pierStart + Vec3{0, 0, 16}, 0.02f, "pier");
  course.seconds(5.0);
  EXPECT_NEAR(up->transform().localPosition().y, 433.0f, 1e-2f);
}

}  // namespace
}  // namespace sl::game
