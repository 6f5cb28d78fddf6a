// The five bikes ridden on the practice ground: speed, brake, flips, crash, checkpoints and
// the finish, with scripted keys and real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "game/riding/camera_follow_2d.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

using testing::PracticeRide;

constexpr int kBikes = 5;
// Where things are on the practice ground (tools/bikes/make_practice.py).
constexpr float kKickerLipX = 72.0f;
constexpr float kCheckpoint1X = 163.0f;
constexpr float kWallX = 169.0f;
constexpr float kFinishX = 260.0f;

class EveryBike : public ::testing::TestWithParam<int> {};

TEST_P(EveryBike, FiveSecondsOfThrottleCoverThirtyMetresUpright) {
  PracticeRide ride(GetParam());
  const Vec3 start = ride.bodyPos();
  ride.key(Key::Up, true);
  float worstPitch = 0;
  for (int f = 0; f < 250; ++f) {  // 5 s at 0.02 s a frame
    ride.frames(1);
    worstPitch = std::max(worstPitch, std::fabs(ride.pitch()));
  }
  const Vec3 end = ride.bodyPos();
  EXPECT_GE(end.x - start.x, 30.0f);
  EXPECT_LE(worstPitch, 30.0f);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  EXPECT_TRUE(ride.bike().onGround());
}

TEST_P(EveryBike, BrakeLocksTheRearWheelAndStopsShort) {
  PracticeRide ride(GetParam());
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([&] { return ride.body().speed() > 10.0f; }, 5.0));
  ride.key(Key::Up, false);
  const float speedAtBrake = ride.body().speed();
  ride.key(Key::Down, true);
  ride.frames(2);  // the flag is read in a frame and acts from the next physics step
  const float x0 = ride.bodyPos().x;
  RigidBody& rear = *ride.bike().rearWheel;
  float maxSpin = 0;
  const bool stopped = ride.until(
      [&] {
        maxSpin = std::max(maxSpin, std::fabs(rear.angularVelocity().z));
        return ride.body().speed() < 0.2f;
      },
      8.0);
  EXPECT_TRUE(stopped);
  EXPECT_LT(ride.bodyPos().x - x0, 14.0f) << "from " << speedAtBrake << " m/s";
  EXPECT_LT(maxSpin, 1e-3f);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  // Letting go of the brake frees the wheel again.
  ride.key(Key::Down, false);
  ride.key(Key::Up, true);
  ride.seconds(0.5);
  EXPECT_GT(std::fabs(rear.angularVelocity().z), 1.0f);
}

// Throttle to the kicker, then hold a lean from the lip until the flip counts.
struct FlipRun {
  float biggestScoreScale = 1, scoreScaleAfter = 0;
  int scoreGain = 0;
  int storedTotal = -1;
  std::string text;
  bool crashed = false;
};

FlipRun flipOffTheKicker(int bikeIndex, Key lean, int startScore) {
  PracticeRide ride(bikeIndex);
  Motorcycle_Controller::score = startScore;
  ride.engine.settings().setInt("sc", 1000);
  ride.key(Key::Up, true);
  const bool atLip = ride.until([&] { return ride.bodyPos().x > kKickerLipX - 0.5f; }, 20.0);
  EXPECT_TRUE(atLip);
  ride.key(Key::Up, false);
  ride.key(lean, true);
  ride.until([&] { return Motorcycle_Controller::score != startScore || Motorcycle_Controller::crash; }, 4.0);
  ride.key(lean, false);
  FlipRun r;
  Object& counter = ride.bike().scoreText->object();
  for (int f = 0; f < 25; ++f) {  // the counter pulses when the score changes
    ride.frames(1);
    r.biggestScoreScale = std::max(r.biggestScoreScale, counter.transform().localScale().x);
  }
  r.scoreScaleAfter = counter.transform().localScale().x;
  r.scoreGain = Motorcycle_Controller::score - startScore;
  r.storedTotal = ride.engine.settings().getInt("sc", -1);
  r.text = ride.bike().scoreText ? ride.bike().scoreText->text : "";
  r.crashed = Motorcycle_Controller::crash;
  return r;
}

TEST_P(EveryBike, HoldingLeanBackOffTheKickerIsABackFlip) {
  const FlipRun r = flipOffTheKicker(GetParam(), Key::Left, 0);
  EXPECT_EQ(r.scoreGain, 100);
  EXPECT_EQ(r.storedTotal, 1100);  // "sc" grows by the running score
  EXPECT_EQ(r.text, "SCORE : 100");
  EXPECT_FALSE(r.crashed);
  EXPECT_GT(r.biggestScoreScale, 1.2f);
  EXPECT_FLOAT_EQ(r.scoreScaleAfter, 1.0f);
}

TEST_P(EveryBike, HoldingLeanForwardOffTheKickerIsAFrontFlip) {
  const FlipRun r = flipOffTheKicker(GetParam(), Key::Right, 100);
  EXPECT_EQ(r.scoreGain, 150);
  EXPECT_EQ(r.storedTotal, 1250);  // the whole running score, 250, is added
  EXPECT_EQ(r.text, "SCORE : 250");
}

INSTANTIATE_TEST_SUITE_P(Garage, EveryBike, ::testing::Range(0, kBikes));

// Starts a bike at x and rides it into the low wall; returns when the crash response ran.
bool rideIntoTheWall(PracticeRide& ride) {
  ride.key(Key::Up, true);
  const bool crashed = ride.until([] { return Motorcycle_Controller::crashed; }, 15.0);
  ride.key(Key::Up, false);
  return crashed;
}

TEST(Crash, TheWallFreesTheRiderAndTakesTheControls) {
  PracticeRide ride(0, kWallX - 8.0f);
  Motorcycle_Controller& bike = ride.bike();
  Object* hand = &bike.leftHand->object();
  ASSERT_EQ(bike.leftHand->connectedBody.get(), bike.body.get()) << "the hand holds the bike";
  Object* head = ride.engine.find("Bike/Rider/Head");
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(rideIntoTheWall(ride));
  EXPECT_FALSE(Motorcycle_Controller::isControllable);
  ride.frames(1);  // joints go at the end of the crash frame
  EXPECT_FALSE(bike.leftHand);
  EXPECT_FALSE(bike.rightHand);
  EXPECT_FALSE(bike.leftFoot);
  EXPECT_FALSE(bike.rightFoot);
  EXPECT_FALSE(bike.hips);
  // Only the holds go: the rider's own joints (neck, waist, shoulders, hips) keep him whole.
  Object* rider = ride.engine.find("Bike/Rider");
  EXPECT_EQ(rider->getComponentsInChildren<HingeJoint>().size(), 6u);
  EXPECT_TRUE(rider->getComponentsInChildren<ConfigurableJoint>().empty());
  auto& physics = ride.engine.system<PhysicsWorld>();
  EXPECT_FALSE(physics.layersIgnored(ride.engine.layerNumber("Motorcycle"), ride.engine.layerNumber("Ragdoll")));

  auto* follow = ride.engine.findComponent<CameraFollow2D>();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->target.get(), hand);

  // The rider falls, the camera stays on the hand, and throttle does nothing any more.
  const float headY = head->transform().position().y;
  const float wheelSpin = std::fabs(bike.rearWheel->angularVelocity().z);
  ride.key(Key::Up, true);
  ride.seconds(2.0);
  EXPECT_LT(head->transform().position().y, headY - 0.3f);
  EXPECT_NEAR(follow->object().transform().position().x, hand->transform().position().x, 1e-4f);
  EXPECT_NEAR(follow->object().transform().position().y, hand->transform().position().y, 1e-4f);
  EXPECT_LE(std::fabs(bike.rearWheel->angularVelocity().z), wheelSpin + 1.0f);
}

TEST(Crash, TapRespawnsAtTheLastCheckpointWithItsScore) {
  PracticeRide ride(0, kCheckpoint1X - 2.5f);
  Motorcycle_Controller::score = 300;
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Checkpoint::lastPoint.get() != nullptr; }, 10.0));
  EXPECT_EQ(Checkpoint::lastPoint->name, "Checkpoint1");
  EXPECT_EQ(Checkpoint::scoreAtLastPoint, 300);
  EXPECT_FALSE(ride.engine.find("Checkpoint1/Waiting")->activeSelf());
  EXPECT_TRUE(ride.engine.find("Checkpoint1/Passed")->activeSelf());
  Motorcycle_Controller::score = 550;  // flips after the checkpoint are lost on a respawn
  ASSERT_TRUE(rideIntoTheWall(ride));
  Motorcycle_Controller* crashedBike = Motorcycle_Controller::inst.get();
  Ref<Object> crashedRoot = crashedBike->object().ref();

  ride.frames(5);
  ride.tap(true);
  ride.frames(1);
  ride.tap(false);
  ride.frames(2);
  EXPECT_FALSE(crashedRoot);  // the crashed bike is gone, rider and all
  Motorcycle_Controller* fresh = Motorcycle_Controller::inst.get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, crashedBike);
  EXPECT_EQ(Motorcycle_Controller::score, 300);
  EXPECT_TRUE(Motorcycle_Controller::isControllable);
  EXPECT_FALSE(Motorcycle_Controller::crash);
  EXPECT_NEAR(fresh->object().transform().position().x, kCheckpoint1X, 1e-3f);
  EXPECT_EQ(fresh->scoreText->text, "SCORE : 300");
  // It rides: the controls are the new bike's.
  const float x0 = fresh->body->position().x;
  ride.key(Key::Up, true);
  ride.seconds(1.5);
  EXPECT_GT(fresh->body->position().x, x0 + 2.0f);
}

TEST(Crash, WithoutACheckpointATapDoesNothing) {
  PracticeRide ride(0, kCheckpoint1X + 1.5f);  // past the checkpoint, never through it
  ASSERT_TRUE(rideIntoTheWall(ride));
  Motorcycle_Controller* crashedBike = Motorcycle_Controller::inst.get();
  const std::size_t objects = ride.engine.objectCount();
  ride.tap(true);
  ride.key(Key::C, true);
  ride.frames(3);
  EXPECT_EQ(Motorcycle_Controller::inst.get(), crashedBike);
  EXPECT_EQ(ride.engine.objectCount(), objects);
  EXPECT_TRUE(Motorcycle_Controller::crashed);
}

TEST(Finish, ReachingTheFinishShowsTheWinTextAndSpaceLoadsTheNextScene) {
  PracticeRide ride(0, kFinishX - 20.0f);
  Motorcycle_Controller::score = 250;
  Text* win = ride.engine.find("Bike/Hud/WinText")->getComponent<Text>();
  EXPECT_FALSE(win->object().activeInHierarchy());
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return BodyTrigger::finish; }, 10.0));
  ride.key(Key::Up, false);
  EXPECT_FALSE(Motorcycle_Controller::isControllable);
  EXPECT_TRUE(win->object().activeInHierarchy());
  EXPECT_EQ(win->text, "CONGRATULATIONS, YOU WON! \n YOUR SCORE IS: 250\n\n PRESS SPACE FOR NEXT LEVEL");
  const int here = ride.engine.activeSceneIndex();
  ride.frames(10);
  EXPECT_EQ(ride.engine.activeSceneIndex(), here) << "nothing happens before the key";
  ride.key(Key::Space, true);
  ride.frames(1);
  EXPECT_EQ(ride.engine.activeSceneIndex(), here + 1);
  EXPECT_EQ(Motorcycle_Controller::score, 0);
}

}  // namespace
}  // namespace sl::game
