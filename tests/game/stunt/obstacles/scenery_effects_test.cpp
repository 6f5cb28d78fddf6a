// The scenery effects: fading image, spinning props, scrolling waterfall, world-dependent side
// stones; on the templates where they are shipped, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "game/stunt/scenery/scenery_effects.h"
#include "obstacle_fixture.h"

namespace sl::game {
namespace {

using testing::ObstacleCourse;

// The angle in degrees, 0 to 180, that turns one rotation into the other: twice the arccosine of
// the quaternions' dot product. The absolute value is needed because q and -q are the same
// rotation, and the cap at 1 keeps rounding from pushing acos out of its domain into NaN. A
// quarter turn has a dot of about 0.7071, so 2 x 0.7854 x 57.29578 gives 90.
float angleBetween(const Quat& a, const Quat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::fabs(dot(a.normalized(), b.normalized())))) * 57.29578f;
}

// ---------- Fade ----------

struct FadeCase {
  const char* name;
  float startAlpha;
  // Share of the remaining gap closed per second, so the steps shrink as the target nears.
  float rate;
  int call;  // 0 none, 1 FadeIn, -1 FadeOut
  // Frames compared after the call; the frame that starts the component is not among them.
  int frames;
};

class FadeImage : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeImage, OpacityApproachesTheTargetAtTheRateAndLeavesTheColourAlone) {
  const FadeCase& c = GetParam();
  ObstacleCourse course;
  Object* o = course.engine.createObject("Curtain");
  auto* img = o->addComponent<UiImage>();
  img->color = {0.2f, 0.4f, 0.6f, c.startAlpha};
  auto* fade = o->addComponent<Fade>();
  fade->FadeRate = c.rate;
  // The component finds its image and takes its starting target during this first frame, so the
  // fade calls have to come after it.
  course.frames(1);
  ASSERT_EQ(fade->image.get(), img);
  EXPECT_FLOAT_EQ(fade->targetAlpha, c.startAlpha) << "the target starts at the image's own opacity";
  if (c.call > 0) fade->FadeIn();
  if (c.call < 0) fade->FadeOut();
  const float target = c.call > 0 ? 1.0f : c.call < 0 ? 0.0f : c.startAlpha;
  float previous = img->color.a;
  for (int i = 0; i < c.frames; ++i) {
    course.frames(1);
    const float a = img->color.a;
    // Each frame closes the fraction min(1, rate x frame time) of the remaining gap.
    const float k = std::min(1.0f, c.rate * 0.02f);
    // A gap of 0.0001 or less is left as it is. For FadeOutSlowly k is 2 x 0.02 = 0.04, so the
    // opacity goes 1, 0.96, 0.9216; for AlmostThereIsLeftAlone the gap is 0.00005 and nothing
    // moves.
    const float expected = std::fabs(previous - target) > 0.0001f ? previous + (target - previous) * k : previous;
    EXPECT_NEAR(a, expected, 1e-6f) << "frame " << i;
    // The next step is predicted from the measured opacity, not the predicted one, so rounding
    // does not add up over the frames.
    previous = a;
  }
  EXPECT_FLOAT_EQ(img->color.r, 0.2f);
  EXPECT_FLOAT_EQ(img->color.g, 0.4f);
  EXPECT_FLOAT_EQ(img->color.b, 0.6f);
  // The case for rates of 50 and above at 0.02 s a frame: 80 x 0.02 = 1.6 is capped to 1, which
  // closes the whole gap without overshooting.
  if (c.call != 0 && c.rate * 0.02f >= 1.0f) {
    EXPECT_FLOAT_EQ(img->color.a, target) << "one frame is enough";
  }
  if (c.call == 0) {
    EXPECT_FLOAT_EQ(img->color.a, c.startAlpha) << "nothing to do without a call";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenery, FadeImage,
                         ::testing::Values(FadeCase{"HalfStaysHalf", 0.5f, 3.0f, 0, 30},
                                           FadeCase{"FadeOutSlowly", 1.0f, 2.0f, -1, 40},
                                           FadeCase{"FadeInSlowly", 0.0f, 1.5f, 1, 40},
                                           FadeCase{"FadeOutInOneFrame", 0.8f, 50.0f, -1, 3},
                                           FadeCase{"FadeInInOneFrame", 0.1f, 80.0f, 1, 3},
                                           FadeCase{"AlmostThereIsLeftAlone", 0.99995f, 2.0f, 1, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FadeImage, WithoutAnImageItSaysSoOnceAndDoesNothing) {
  ObstacleCourse course;
  Object* o = course.engine.createObject("Bare");
  auto* fade = o->addComponent<Fade>();
  fade->FadeRate = 5;
  // Cleared before the first frame, so that the message from the component's start is counted and
  // anything logged earlier is not.
  log::clear();
  course.frames(5);
  fade->FadeIn();
  course.frames(5);
  std::vector<std::string> errors;
  // Ten frames and one FadeIn call have passed by now; only error lines count, so other messages
  // cannot upset the total.
  for (const LogLine& l : log::recent())
    if (l.level == LogLevel::Error) errors.push_back(l.text);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error: No image on Bare");
}

// ---------- Rotate and rotatingyaxis ----------

TEST(SpinningProps, RotateTurnsAboutYAtAHundredDegreesASecondKeepingXAndZ) {
  ObstacleCourse course;
  Object* o = course.engine.createObject("Prop");
  o->transform().setEulerAngles({20, 30, 40});
  o->addComponent<Rotate>();
  // One prop goes through all three frame times, so each pass measures from the angle the last one
  // left. Ten frames turn it 20, 10 and 50 degrees, which shows that the speed follows time and
  // not the frame count.
  for (double frame : {0.02, 0.01, 0.05}) {
    SCOPED_TRACE(frame);
    course.engine.runFrames(1, frame);  // settles the start
    const Vec3 start = o->transform().eulerAngles();
    course.engine.runFrames(10, frame);
    const Quat want = Quat::euler({start.x, start.y + 100.0f * static_cast<float>(frame) * 10, start.z});
    EXPECT_LT(angleBetween(o->transform().rotation(), want), 0.05f);
    EXPECT_NEAR(o->transform().eulerAngles().x, 20.0f, 0.05f);
    EXPECT_NEAR(o->transform().eulerAngles().z, 40.0f, 0.05f);
  }
}

TEST(SpinningProps, RotatingYAxisStandsUprightAndTurnsATenthOfADegreeEachFrame) {
  for (double frame : {0.01, 0.02, 0.05}) {
    SCOPED_TRACE(frame);
    // A new course for each frame time, because the component's angle counter keeps growing and
    // has to start from zero for the totals below.
    ObstacleCourse course;
    Object* o = course.engine.createObject("Vane");
    o->transform().setEulerAngles({20, 30, 40});
    auto* spin = o->addComponent<rotatingyaxis>();
    course.engine.runFrames(1, frame);
    EXPECT_LT(angleBetween(o->transform().rotation(), Quat{}), 1e-3f) << "x and z reset on the first frame";
    course.engine.runFrames(99, frame);
    // The rotation is set from the counter before the counter grows by 0.1. After 100 frames the
    // counter is therefore at 10.0 while the prop still shows 9.9.
    EXPECT_NEAR(spin->x, 10.0f, 1e-3f) << "per frame, whatever the frame time";
    EXPECT_LT(angleBetween(o->transform().rotation(), Quat::euler({0, 9.9f, 0})), 0.01f);
  }
}

TEST(SpinningProps, TheShippedPropsTurn) {
  ObstacleCourse course;
  course.place("turning_sign.json", "Sign");
  course.place("windvane.json", "Vane");
  // These frames let both components start before the baseline is taken; otherwise the vane's
  // reset to upright would be measured as part of its turn.
  course.frames(2);
  Object* sign = course.find("Sign/Sign");
  Object* vane = course.find("Vane/Vane");
  const Quat s0 = sign->transform().rotation(), v0 = vane->transform().rotation();
  course.frames(30);
  // 30 frames of 0.02 s are 0.6 s, which at 100 degrees a second is 60 degrees. The vane gains 0.1
  // a frame instead, hence 3 degrees.
  EXPECT_NEAR(angleBetween(sign->transform().rotation(), s0), 60.0f, 0.5f);
  EXPECT_NEAR(angleBetween(vane->transform().rotation(), v0), 3.0f, 0.05f);
}

// ---------- WaterFall_Texture ----------

TEST(Waterfall, TheTextureScrollsDownAtItsSpeedOnItsOwnMaterialOnly) {
  ObstacleCourse course;
  course.place("waterfall.json", "Fall");
  Object* fall = course.find("Fall/Fall");
  auto* renderer = fall->getComponent<MeshRenderer>();
  // Fetched before the first frame, since from then on the renderer returns the scrolling instance
  // in its place.
  Material* shared = renderer->sharedMaterial();
  ASSERT_NE(shared, nullptr);
  shared->setTextureOffset(0.5f, 0.25f);  // the instance starts from the shared look
  // Another object drawn with the same material.
  Object* other = course.engine.createObject("Other");
  auto* otherRenderer = other->addComponent<MeshRenderer>();
  otherRenderer->setMaterial(shared);
  course.frames(1);
  auto* fx = fall->getComponent<WaterFall_Texture>();
  ASSERT_NE(fx->mat.get(), nullptr);
  EXPECT_NE(fx->mat.get(), shared) << "its own instance";
  const float speed = fx->speed;
  ASSERT_GT(speed, 0.0f);
  // Read after the starting frame, so the 50 frames that follow account for the whole difference:
  // one second, or one times the speed.
  const float y0 = fx->mat->textureOffsetY();
  EXPECT_FLOAT_EQ(fx->mat->textureOffsetX(), 0.0f) << "x is held at 0";
  course.frames(50);
  EXPECT_NEAR(fx->mat->textureOffsetY() - y0, speed * 50 * 0.02f, 1e-4f);
  EXPECT_FLOAT_EQ(fx->mat->textureOffsetX(), 0.0f);
  // The values given before the start are still there, so the scrolling has not leaked into the
  // material that the other object draws with.
  EXPECT_FLOAT_EQ(shared->textureOffsetY(), 0.25f);
  EXPECT_FLOAT_EQ(shared->textureOffsetX(), 0.5f);
  EXPECT_EQ(otherRenderer->sharedMaterial(), shared);
  EXPECT_EQ(renderer->sharedMaterial(), fx->mat.get()) << "the fall draws the scrolling instance";
}

// ---------- SideStoneMatChange ----------

struct StoneCase {
  const char* name;
  int area;
  std::vector<const char*> looks;  // material names after the change; empty: left as it was
};

// Names of the materials in slot order. An empty slot gives an empty string, so the later names
// keep their positions.
std::vector<std::string> looksOf(MeshRenderer* r) {
  std::vector<std::string> out;
  for (auto& m : r->sharedMaterials()) out.push_back(m ? m->object().name.str() : "");
  return out;
}

class SideStones : public ::testing::TestWithParam<StoneCase> {};

TEST_P(SideStones, OneFrameAfterCreationTheStonesTakeTheLookOfTheWorld) {
  const StoneCase& c = GetParam();
  ObstacleCourse course;
  // Set after the course is built, because its constructor calls GameConstant::resetForNewProcess,
  // and before the frame in which the component reads it.
  GameConstant::area = c.area;
  course.place("side_stones.json", "Stones");
  auto* r = course.find("Stones/Stones")->getComponent<MeshRenderer>();
  auto* change = course.find("Stones/Stones")->getComponent<SideStoneMatChange>();
  // A look of its own before the change (the scene's is the forest one), so that every world
  // shows a change and "left alone" is told apart.
  Material* plain =
      course.find("Stones/Materials/Stone") ? course.find("Stones/Materials/Stone")->getComponent<Material>() : nullptr;
  ASSERT_NE(plain, nullptr);
  // Both slots get the plain material before the component's first frame, which is when it copies
  // the renderer's materials into mats.
  r->setMaterials({plain->refAs<Material>(), plain->refAs<Material>()});
  EXPECT_TRUE(change->mats.empty()) << "nothing read at creation";
  course.frames(1);
  std::vector<std::string> want;
  for (const char* l : c.looks) want.push_back(l);
  // An area outside 0 to 2 has no look of its own, so the plain material must still be in both
  // slots.
  if (want.empty()) want = {"Stone", "Stone"};
  EXPECT_EQ(looksOf(r), want);
  ASSERT_EQ(change->mats.size(), 2u);
  EXPECT_EQ(change->mats[0].get(), plain) << "kept: the look before the change";
  // A later change of world has no effect.
  GameConstant::area = (c.area + 1) % 3;
  // The area now names another valid world (0 becomes 1, 2 becomes 0, 7 becomes 2, -1 becomes 0),
  // so a second read would show in the names, even for the cases that were left alone.
  course.frames(5);
  EXPECT_EQ(looksOf(r), want);
}

INSTANTIATE_TEST_SUITE_P(Scenery, SideStones,
                         ::testing::Values(StoneCase{"Forest", 0, {"ForestTop", "ForestSide"}},
                                           StoneCase{"Desert", 1, {"DesertTop", "DesertSide"}},
                                           StoneCase{"Snow", 2, {"SnowTop", "SnowSide"}},
                                           StoneCase{"UnknownWorld", 7, {}}, StoneCase{"NegativeWorld", -1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SideStones, TheWorldIsReadOnTheFrameAfterCreationNotAtIt) {
  ObstacleCourse course;
  GameConstant::area = 0;
  course.place("side_stones.json", "Stones");
  GameConstant::area = 2;  // set after creation, before the next frame: this one counts
  course.frames(1);
  // A read at creation would have given the forest names, as the area was 0 then.
  EXPECT_EQ(looksOf(course.find("Stones/Stones")->getComponent<MeshRenderer>()),
            (std::vector<std::string>{"SnowTop", "SnowSide"}));
}

}  // namespace
}  // namespace sl::game
