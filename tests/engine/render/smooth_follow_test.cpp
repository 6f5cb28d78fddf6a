// The smooth-follow camera: settles behind and above its target, eases yaw the short way
// round, and looks at the target.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/smooth_follow.h"

using namespace sl;

namespace {
struct Follow : ::testing::Test {
  Engine engine;
  Object* target = nullptr;
  SmoothFollow* cam = nullptr;
  void SetUp() override {
    target = engine.createObject("Bike");
    target->transform().setPosition({10, 2, 0});
    cam = engine.createObject("Camera")->addComponent<SmoothFollow>();
    cam->distance = 6;
    cam->height = 3;
    cam->setTarget(target);
  }
  // Heading of the flat line from camera to target: 0 along +z, 90 along +x. atan2 keeps it within
  // -180 to 180, so a target yaw of 350 reads as -10.
  float yawOfCamera() const {
    Vec3 d = target->transform().position() - cam->transform().position();
    return std::atan2(d.x, d.z) * kRad2Deg;
  }
};
}  // namespace

TEST_F(Follow, SettlesBehindAndAboveLookingAtTheTarget) {
  target->transform().setEulerAngles({0, 90, 0});  // facing +x: behind is -x
  // Enough frames for the damping to die out. With the target at (10, 2, 0), 6 behind gives x = 10
  // - 6 = 4 and 3 above gives y = 2 + 3 = 5.
  engine.runFrames(400);
  Vec3 p = cam->transform().position();
  EXPECT_NEAR(p.x, 4, 1e-2);
  EXPECT_NEAR(p.y, 5, 1e-2);
  EXPECT_NEAR(p.z, 0, 1e-2);
  Vec3 toTarget = (target->transform().position() - p).normalized();
  Vec3 fwd = cam->transform().forward();
  EXPECT_NEAR(dot(fwd, toTarget), 1.0, 1e-4);
}

TEST_F(Follow, DampingEasesHeightAndYawTheShortWayRound) {
  target->transform().setEulerAngles({0, 10, 0});
  engine.runFrames(400);
  EXPECT_NEAR(yawOfCamera(), 10, 0.1);
  // The target turns to 350 degrees: the camera swings through 0, never through 180.
  target->transform().setEulerAngles({0, 350, 0});
  // Raising the target by 4 moves the goal height from 5 to 9, so height and yaw ease at the same
  // time.
  target->transform().setPosition({10, 6, 0});
  float minHeight = 1e9f, maxHeight = -1e9f;
  for (int i = 0; i < 200; ++i) {
    engine.runFrames(1);
    float yaw = yawOfCamera();
    // Checked on each frame because the end position alone can't tell the directions apart; the
    // long way round would leave this band.
    EXPECT_TRUE(yaw <= 10.5f && yaw >= -10.5f) << "frame " << i << ": yaw " << yaw;
    float y = cam->transform().position().y;
    minHeight = std::min(minHeight, y);
    maxHeight = std::max(maxHeight, y);
  }
  EXPECT_NEAR(yawOfCamera(), -10, 0.2);
  EXPECT_LT(minHeight, 6.0f);  // eased up from 5, not jumped
  // The maximum catches both a camera that stops short of 9 and one that overshoots it.
  EXPECT_NEAR(maxHeight, 9.0f, 0.05);
}

TEST_F(Follow, ZeroDampingSnapsAndALostTargetLeavesTheCameraWhereItIs) {
  cam->rotationDamping = 0;
  cam->heightDamping = 0;
  engine.runFrames(1);
  // The target is unrotated and faces +z, so 6 behind it is z = -6, reached in a single frame.
  EXPECT_NEAR(cam->transform().position().z, -6, 1e-4);
  EXPECT_NEAR(cam->transform().position().y, 5, 1e-4);
  target->destroy();
  engine.runFrames(1);
  // Read one frame after the destroy, so the comparison covers only the frames without a target.
  Vec3 before = cam->transform().position();
  engine.runFrames(5);
  EXPECT_EQ(cam->transform().position(), before);
}
