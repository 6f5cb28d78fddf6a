/*
 * Runs AnimationPlayer inside a real engine, stepping time with runFor and comparing the resulting
 * transforms with values worked out by hand from one shared clip. The clip reaches the player
 * either as inline text in clipData or as a file path resolved against a temporary assets
 * directory. In both tests the player is disabled while its fields are filled in, and enabling it
 * is what starts playback.
 */
#include "engine/anim/animation_player.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/ui_fixture.h"

namespace sl {
namespace {

// A quaternion and its negative are the same rotation, so the absolute dot product is used.
// Capping it at 1 keeps rounding from handing acos a value outside its domain, which would give
// NaN. The result is in degrees.
float angleBetween(const Quat& a, const Quat& b) {
  float d = std::min(1.0f, std::abs(dot(a.normalized(), b.normalized())));
  return 2.0f * std::acos(d) * 57.2957795f;
}

// An empty path means the player's own object and "Fan" a child found by name. The middle key has
// no scale, so scale has to run straight from t=0 to t=2.
const char* kClip = R"({"length": 2, "tracks": [
  {"path": "Fan", "keys": [{"t": 0, "rotation": [0, 0, 0]}, {"t": 2, "rotation": [0, 0, 90]}]},
  {"path": "", "keys": [{"t": 0, "position": [0, 0, 0], "scale": [1, 1, 1]},
                        {"t": 1, "position": [4, 0, 0]},
                        {"t": 2, "position": [4, 2, 0], "scale": [3, 1, 1]}]}]})";

TEST(AnimationPlayerTest, PlaysKeyedTransformsWhenEnabledAndStopsOrLoopsAtTheEnd) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    Engine e;
    Object* duct = e.createObject("Airduct");
    Object* fan = e.createObject("Fan", duct);
    auto* player = duct->addComponent<AnimationPlayer>();
    player->setEnabled(false);  // as a scene would hold it until a trigger
    player->clipData = kClip;
    player->loop = loop;
    e.runFor(0.5);
    EXPECT_EQ(duct->transform().localPosition(), Vec3(0, 0, 0)) << "nothing moves while disabled";
    player->setEnabled(true);
    e.runFor(0.5);
    // At 0.5 s the x position is halfway from 0 to 4, and the fan a quarter of the way to 90
    // degrees.
    EXPECT_NEAR(duct->transform().localPosition().x, 2.0f, 1e-3f);
    EXPECT_LT(angleBetween(fan->transform().localRotation(), Quat::euler({0, 0, 22.5f})), 0.05f);
    e.runFor(1.0);
    EXPECT_NEAR(duct->transform().localPosition().x, 4.0f, 1e-3f);
    EXPECT_NEAR(duct->transform().localPosition().y, 1.0f, 1e-3f);
    EXPECT_NEAR(duct->transform().localScale().x, 2.5f, 1e-3f) << "scale keys at 0 and 2 only";
    e.runFor(1.0);
    if (loop) {
      EXPECT_TRUE(player->isPlaying());
      EXPECT_NEAR(duct->transform().localPosition().x, 2.0f, 1e-3f) << "half a second into the second round";
    } else {
      EXPECT_FALSE(player->isPlaying());
      EXPECT_EQ(duct->transform().localPosition(), Vec3(4, 2, 0));
      EXPECT_LT(angleBetween(fan->transform().localRotation(), Quat::euler({0, 0, 90})), 0.05f);
    }
  }
}

TEST(AnimationPlayerTest, ReadsClipFilesAndReportsBadOnes) {
  test::TempAssets assets("anim");
  assets.write("anim/good.json", kClip);
  assets.write("anim/bad.json", R"({"tracks": [{"path": "Fan"}]})");
  EngineOptions opt;
  opt.assetsDir = assets.path();
  Engine e(opt);
  Object* o = e.createObject("Thing");
  e.createObject("Fan", o);
  auto* good = o->addComponent<AnimationPlayer>();
  good->setEnabled(false);
  // The path must be in place before the player is enabled.
  good->clip.path = "anim/good.json";
  good->setEnabled(true);
  EXPECT_TRUE(good->isPlaying());

  log::clear();
  Object* o2 = e.createObject("Other");
  auto* bad = o2->addComponent<AnimationPlayer>();
  bad->setEnabled(false);
  bad->clip.path = "anim/bad.json";
  bad->setEnabled(true);
  EXPECT_FALSE(bad->isPlaying());
  ASSERT_FALSE(log::recent().empty());
  EXPECT_NE(log::recent().back().text.find("needs keys"), std::string::npos);
  // Called directly, the parser throws; through the component a bad clip ends as a log line and a
  // player that does not play.
  EXPECT_THROW(parseAnimationClip("{nope"), std::runtime_error);
}

}  // namespace
}  // namespace sl
