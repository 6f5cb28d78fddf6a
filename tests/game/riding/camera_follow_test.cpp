#include "game/riding/camera_follow_2d.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace sl::game {
namespace {

TEST(CameraFollow2D, TracksXYKeepsDepthAndRotation) {
  Engine engine;
  Object* target = engine.createObject("Bike");
  Object* camObj = engine.createObject("Main Camera");
  camObj->transform().setPosition({0, 2, -12});
  camObj->transform().setEulerAngles({0, 10, 0});
  const Quat rot = camObj->transform().rotation();
  auto* follow = camObj->addComponent<CameraFollow2D>();
  follow->target = target->ref();

  const Vec3 path[] = {{3, 1, 0.5f}, {40, -2, 4}, {-5, 12, 0}};
  for (const Vec3& p : path) {
    target->transform().setPosition(p);
    engine.runFrames(1);
    const Vec3 c = camObj->transform().position();
    EXPECT_FLOAT_EQ(c.x, p.x);
    EXPECT_FLOAT_EQ(c.y, p.y);
    EXPECT_FLOAT_EQ(c.z, -12.0f);
    EXPECT_EQ(camObj->transform().rotation(), rot);
  }
  // A target that goes away leaves the camera where it is.
  target->destroy();
  engine.runFrames(2);
  EXPECT_FLOAT_EQ(camObj->transform().position().x, -5.0f);
}

}  // namespace
}  // namespace sl::game
