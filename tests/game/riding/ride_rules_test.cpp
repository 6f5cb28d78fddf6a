// The controller's and triggers' rules on the practice ground: input combinations, the crash
// response with and without the 2D constraints, the on-screen buttons, checkpoints, and the
// first-contact rule of the rider triggers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/smooth_follow.h"
#include "engine/ui/widgets.h"
#include "game/riding/camera_follow_2d.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

using testing::PracticeRide;

// Runs the physics for a while with the given flags held by hand (as on-screen buttons would).
struct Held {
  // The tests fill this by position, so {true, true, false, false} means throttle and brake with
  // no lean; reordering the fields would silently change every case.
  bool accelerate = false, brake = false, left = false, right = false;
};
// Writes the controller's flags directly instead of going through keys. It is called once before
// the frames are run, so the tests count on the flags staying up while no key is held.
void hold(Motorcycle_Controller& b, const Held& h) {
  b.accelerate = h.accelerate;
  b.brake = h.brake;
  b.left = h.left;
  b.right = h.right;
  // The controller keeps this as a flag of its own, so it has to be set along with the two leans
  // or the state would contradict itself.
  b.leftORright = h.left || h.right;
}

TEST(RideRules, BothLeansActAsLeaningBack) {
  struct Case {
    Held held;
    int pitchSign;  // direction the body starts turning
  } cases[] = {{{false, false, true, true}, +1}, {{false, false, true, false}, +1}, {{false, false, false, true}, -1}};
  for (const Case& c : cases) {
    PracticeRide ride;
    // The scene's bike is replaced, so ride.bike() must be asked for again after this and no
    // earlier reference kept.
    ride.spawn(0, 0.0f, 30.0f);  // high in the air, where nothing else turns it
    ride.frames(2);
    ASSERT_TRUE(ride.bike().inAir());
    hold(ride.bike(), c.held);
    ride.frames(5);
    const float w = ride.body().angularVelocity().z;
    // Positive z turns the front up, as in signedPitch, so +1 is a lean back. With both leans held
    // the first case expects the same +1 as left alone.
    EXPECT_EQ(w > 0 ? 1 : -1, c.pitchSign) << "angular velocity " << w;
  }
}

TEST(RideRules, ThrottleAndBrakeTogetherKeepTheRearWheelLocked) {
  PracticeRide ride;
  // Lets the bike settle on its wheels first, so that the drop onto the ground does not show up as
  // wheel spin.
  ride.frames(20);
  hold(ride.bike(), {true, true, false, false});
  float spin = 0;
  for (int f = 0; f < 50; ++f) {
    ride.frames(1);
    // Keeps the largest spin of the 50 frames, so a wheel that slips for one frame and stops again
    // still fails.
    spin = std::max(spin, std::fabs(ride.bike().rearWheel->angularVelocity().z));
  }
  EXPECT_LT(spin, 1e-3f);
  // Measured from x = 0, not from a recorded start, so it relies on the scene placing the bike
  // there.
  EXPECT_LT(std::fabs(ride.bodyPos().x), 0.3f);
}

// The brake key, the on-screen button and a brake zone all end the same way: the step after
// the brake goes off, the rear wheel turns freely again and gas spins it.
TEST(RideRules, ReleasingTheBrakeFreesTheRearWheelAtOnce) {
  struct Case {
    const char* how;
    void (*on)(PracticeRide&);
    void (*off)(PracticeRide&);
  };
  const Case cases[] = {
      {"the brake key", [](PracticeRide& r) { r.key(Key::Down, true); },
       [](PracticeRide& r) { r.key(Key::Down, false); }},
      {"the on-screen button", [](PracticeRide& r) { r.bike().brake = true; },
       [](PracticeRide& r) { r.bike().brake = false; }},
      {"a brake zone, then gas", [](PracticeRide& r) { r.bike().enterBrakeZone(); },
       [](PracticeRide& r) { r.bike().leaveBrakeZone(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PracticeRide ride;
    ride.frames(20);
    RigidBody& rear = *ride.bike().rearWheel;
    const bool freeZ = rear.freezeRotationZ;
    ASSERT_FALSE(freeZ) << "the template's rear wheel turns";
    c.on(ride);
    ride.frames(3);
    EXPECT_TRUE(rear.freezeRotationX && rear.freezeRotationY && rear.freezeRotationZ) << "locked";
    c.off(ride);
    ride.frames(1);
    EXPECT_FALSE(ride.bike().brake);
    EXPECT_EQ(rear.freezeRotationZ, freeZ) << "free again the next step";
    ride.key(Key::Up, true);
    ride.frames(5);
    EXPECT_GT(std::fabs(rear.angularVelocity().z), 1.0f) << "gas spins it";
  }
}

TEST(RideRules, EnginePitchRisesWithThrottleAndFallsToItsFloor) {
  PracticeRide ride;
  // The fixture's constructor has already run one frame, which lifts a new controller's pitch from
  // 0 to the floor.
  EXPECT_FLOAT_EQ(ride.bike().pitch(), kMinPitch);
  ride.key(Key::Up, true);
  ride.seconds(2.0);
  const float revving = ride.bike().pitch();
  EXPECT_GT(revving, 1.0f);
  EXPECT_LE(revving, kMaxPitch);
  AudioSource* engineSound = ride.bike().body->object().getComponent<AudioSource>();
  ASSERT_NE(engineSound, nullptr);
  EXPECT_FLOAT_EQ(engineSound->pitch, revving);
  ride.key(Key::Up, false);
  // Long enough for the whole fall: from 1.8 down to 0.5 takes 17 frames of 0.02 s, about a third
  // of a second.
  ride.seconds(1.0);
  EXPECT_FLOAT_EQ(ride.bike().pitch(), kMinPitch);
}

// After a reported crash each bike body keeps (2D) or loses (3D) its plane constraints.
TEST(RideRules, CrashFreesTheBodiesOnlyOutsideTheSideView) {
  for (bool is2D : {true, false}) {
    PracticeRide ride;
    // Has to be set before the crash is reported, because the crash response picks its variant
    // from it.
    ride.bike().is2D = is2D;
    // Added here so that both followers exist in both rounds, and the one not in use can be
    // checked for not having taken the hand as its target.
    auto* follow3D = ride.engine.find("Main Camera")->addComponent<SmoothFollow>();
    Motorcycle_Controller::crash = true;  // as a rider trigger reports it
    ride.frames(1);
    EXPECT_TRUE(Motorcycle_Controller::crashed);
    auto& b = ride.bike();
    // The camera that follows the rider's hand is the one of the variant.
    Object* hand = ride.engine.find("Bike/Rider/LeftArm");
    EXPECT_EQ(follow3D->target.get() == hand, !is2D);
    EXPECT_EQ(ride.engine.findComponent<CameraFollow2D>()->target.get() == hand, is2D);
    for (RigidBody* part : {b.body.get(), b.frontFork.get(), b.rearFork.get(), b.frontWheel.get(), b.rearWheel.get()}) {
      // In 3D all three must be free for this to pass; in 2D a single frozen one is enough.
      const bool anyFrozen = part->freezePositionZ || part->freezeRotationX || part->freezeRotationY;
      EXPECT_EQ(anyFrozen, is2D) << part->object().name << (is2D ? " in 2D" : " in 3D");
    }
  }
}

TEST(RideRules, AfterTheCrashNoFlagMovesTheBike) {
  PracticeRide ride;
  ride.key(Key::Up, true);
  ride.seconds(1.0);
  Motorcycle_Controller::crash = true;
  ride.frames(2);
  hold(ride.bike(), {true, false, true, false});
  // Rolling towards +x turns the wheel with negative z, so a driven wheel would go further below
  // w. With w = -20 the wheel may end at -20.5 at the lowest.
  const float w = ride.bike().rearWheel->angularVelocity().z;
  ride.seconds(1.0);
  // Nothing drives the wheel any more: it only slows or keeps rolling with the ground.
  EXPECT_GE(ride.bike().rearWheel->angularVelocity().z, w - 0.5f);
  EXPECT_FALSE(ride.bike().dirt->isPlaying());
}

TEST(OnScreenButtons, HiddenOnADesktopUntilAFingerTouchesTheScreen) {
  PracticeRide ride;
  auto shown = [&] { return ride.engine.find("Controls")->activeInHierarchy(); };
  EXPECT_FALSE(shown()) << "they would cover the lower corners of the track";
  ride.tap(true);  // the mouse stands in for touch 0: not a touch screen
  ride.frames(2);
  ride.tap(false);
  ride.frames(2);
  EXPECT_FALSE(shown());
  Touch t;
  t.id = 1;
  t.phase = TouchPhase::Began;
  ride.engine.input().raw().touches = {t};
  ride.frames(1);
  ride.engine.input().raw().touches.clear();
  ride.frames(1);
  EXPECT_TRUE(shown());
}

TEST(OnScreenButtons, PressAndReleaseDriveTheCurrentBike) {
  PracticeRide ride;
  auto button = [&](const char* name) {
    return ride.engine.find(std::string("Controls/") + name)->getComponent<Button>();
  };
  Motorcycle_Controller& first = ride.bike();
  struct Case {
    const char* button;
    // A pointer to member lets one loop press each button and read the flag that belongs to it.
    bool Motorcycle_Controller::*flag;
  } cases[] = {{"Accelerate", &Motorcycle_Controller::accelerate},
               {"Brake", &Motorcycle_Controller::brake},
               {"LeanBack", &Motorcycle_Controller::left},
               {"LeanForward", &Motorcycle_Controller::right}};
  for (const Case& c : cases) {
    button(c.button)->press();
    EXPECT_TRUE(first.*c.flag) << c.button;
    EXPECT_EQ(first.leftORright, c.flag == &Motorcycle_Controller::left || c.flag == &Motorcycle_Controller::right);
    button(c.button)->release(true);
    EXPECT_FALSE(first.*c.flag) << c.button;
    EXPECT_FALSE(first.leftORright);
  }

  // A respawned bike takes over the buttons; the destroyed one is left alone.
  Checkpoint::lastPoint = ride.engine.find("Checkpoint1")->ref();
  // The respawn is prepared by hand: a last point, a template to build from, and a crash that gets
  // two frames to be handled before C goes down.
  Checkpoint::moto = {"templates/bike_0.json"};
  Motorcycle_Controller::crash = true;
  ride.frames(2);
  ride.key(Key::C, true);
  ride.frames(2);
  Motorcycle_Controller* second = Motorcycle_Controller::inst.get();
  ASSERT_NE(second, nullptr);
  // Only the address of the first bike is compared; its object is gone by now and must not be
  // read.
  ASSERT_NE(second, &first);
  button("Accelerate")->press();
  EXPECT_TRUE(second->accelerate);
  button("Accelerate")->release(true);
  EXPECT_FALSE(second->accelerate);
}

// A stand-in for the stunt level manager: counts the failed flows it is asked to start.
class CountingManager : public GameplayManger {
 public:
  int fails = 0;
  void level_fail_dailoug() override { ++fails; }
};

// Builds a contact with just the other object filled in. Handing it straight to onTriggerEnter
// fixes the order of contacts without any physics.
Contact touchBy(Object* o) {
  Contact c;
  c.otherObject = o;
  return c;
}

TEST(RiderTriggers, OnlyTheFirstNonCheckpointContactIsACrash) {
  PracticeRide ride;
  auto* manager = ride.engine.createObject("Manager")->addComponent<CountingManager>();
  BodyTrigger* head = ride.engine.find("Bike/Rider/Head/Trigger")->getComponent<BodyTrigger>();
  ASSERT_NE(head, nullptr);
  head->onTriggerEnter(touchBy(ride.engine.find("Checkpoint1")));
  EXPECT_FALSE(Motorcycle_Controller::crash) << "a checkpoint never counts";
  head->onTriggerEnter(touchBy(ride.engine.find("Ground")));
  EXPECT_TRUE(Motorcycle_Controller::crash);
  EXPECT_TRUE(head->hitSC->isPlaying());
  // The level hears of it once the bike has let the rider go.
  ride.frames(1);
  EXPECT_EQ(manager->fails, 1);
  head->onTriggerEnter(touchBy(ride.engine.find("LowWall")));
  head->onTriggerEnter(touchBy(ride.engine.find("Finish")));
  ride.frames(2);
  EXPECT_EQ(manager->fails, 1) << "later contacts change nothing";
  EXPECT_FALSE(BodyTrigger::finish) << "the finish after a crash does nothing";
}

TEST(RiderTriggers, TheFinishContactReleasesTheRiderWithoutAFailedFlow) {
  PracticeRide ride;
  auto* manager = ride.engine.createObject("Manager")->addComponent<CountingManager>();
  BodyTrigger* torso = ride.engine.find("Bike/Rider/Torso/Trigger")->getComponent<BodyTrigger>();
  torso->onTriggerEnter(touchBy(ride.engine.find("Finish")));
  EXPECT_TRUE(BodyTrigger::finish);
  EXPECT_TRUE(Motorcycle_Controller::crash);
  EXPECT_FALSE(Motorcycle_Controller::isControllable);
  EXPECT_EQ(manager->fails, 0);
  EXPECT_TRUE(ride.bike().rearWheel->freezeRotationZ) << "the rear wheel is locked at the finish";
  // The contact itself only sets crash; crashed follows once the controller has run its frames.
  ride.frames(2);
  EXPECT_TRUE(Motorcycle_Controller::crashed) << "the rider is let go";
}

TEST(RiderTriggers, OnTheLastSceneTheFinishOffersTheFirstLevel) {
  PracticeRide ride;
  // Practice comes last in this list, so there is no next level to offer.
  ride.engine.setBuildList({"Consent", "Practice"});
  Motorcycle_Controller::score = 700;
  BodyTrigger* head = ride.engine.find("Bike/Rider/Head/Trigger")->getComponent<BodyTrigger>();
  head->onTriggerEnter(touchBy(ride.engine.find("Finish")));
  EXPECT_FALSE(head->nextLevel);
  EXPECT_EQ(head->winText->text, "CONGRATULATIONS, YOU WON! \n YOUR SCORE IS: 700\n\n PRESS SPACE TO PLAY FIRST LEVEL");
}

TEST(Checkpoints, RepassingRecordsNothingAndAnEarlierOneTakesOver) {
  PracticeRide ride;
  Object* body = &ride.bike().body->object();
  Object* cp1 = ride.engine.find("Checkpoint1");
  Object* cp2 = ride.engine.find("Checkpoint2");
  // The score is set before the contact because the checkpoint copies the running score at that
  // moment.
  auto pass = [&](Object* cp, int score) {
    Motorcycle_Controller::score = score;
    cp->getComponent<Checkpoint>()->onTriggerEnter(touchBy(body));
  };
  pass(cp1, 100);
  EXPECT_EQ(Checkpoint::lastPoint.get(), cp1);
  EXPECT_EQ(Checkpoint::scoreAtLastPoint, 100);
  pass(cp1, 250);
  EXPECT_EQ(Checkpoint::scoreAtLastPoint, 100) << "the same checkpoint again records nothing";
  pass(cp2, 300);
  EXPECT_EQ(Checkpoint::lastPoint.get(), cp2);
  // Only the latest checkpoint is compared, so going back to the first one counts as new and takes
  // the score of 450.
  pass(cp1, 450);
  EXPECT_EQ(Checkpoint::lastPoint.get(), cp1);
  EXPECT_EQ(Checkpoint::scoreAtLastPoint, 450);
  // Only the tag it checks passes it.
  cp2->getComponent<Checkpoint>()->onTriggerEnter(touchBy(ride.engine.find("Bike/Rider/Head")));
  EXPECT_EQ(Checkpoint::lastPoint.get(), cp1);
}

TEST(Checkpoints, ALastCheckpointFromAnUnloadedSceneCountsAsNone) {
  {
    PracticeRide ride;
    Checkpoint::lastPoint = ride.engine.find("Checkpoint1")->ref();
    // The statics outlive this block, while the engine and its scene end with it. The reference
    // must then read as empty, and Reset must return null instead of a bike.
    Checkpoint::moto = {"templates/bike_0.json"};
  }
  EXPECT_FALSE(Checkpoint::lastPoint);
  EXPECT_EQ(Checkpoint::Reset(), nullptr);
}

}  // namespace
}  // namespace sl::game
