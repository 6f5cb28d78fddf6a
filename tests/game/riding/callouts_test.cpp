// The callouts: their timing curve, their words, and what the practice ground shows and plays
// when a flip scores, a checkpoint is passed, the rider crashes and the bike finishes.
#include "game/riding/callouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/audio/audio.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "ride_fixture.h"

namespace sl::game {
namespace {

using testing::PracticeRide;

TEST(CalloutTiming, PopsInHoldsAndFades) {
  struct Case {
    float t;
    bool visible;
    float alpha;
  } cases[] = {
      {-0.01f, false, 0.0f}, {0.0f, true, 0.0f}, {0.075f, true, 0.5f},    {0.15f, true, 1.0f},  {0.5f, true, 1.0f},
      {0.949f, true, 1.0f},  {1.1f, true, 0.5f}, {1.249f, true, 0.0033f}, {1.25f, false, 0.0f}, {3.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    const CalloutLook l = calloutLookAt(c.t);
    EXPECT_EQ(l.visible, c.visible) << "at " << c.t;
    EXPECT_NEAR(l.alpha, c.alpha, 0.01f) << "at " << c.t;
  }
  // The pop grows from small past full size and settles at 1 by the end of the pop-in.
  float biggest = 0;
  // The peak's exact moment is left open: sampling every 5 ms finds it, and the bounds below ask
  // for a visible overshoot of 2 to 15 %.
  for (float t = 0; t < kCalloutPopIn; t += 0.005f) biggest = std::max(biggest, calloutLookAt(t).scale);
  EXPECT_NEAR(calloutLookAt(0).scale, 0.6f, 1e-4f);
  EXPECT_GT(biggest, 1.02f);
  EXPECT_LT(biggest, 1.15f);
  EXPECT_NEAR(calloutLookAt(kCalloutPopIn).scale, 1.0f, 1e-4f);
  EXPECT_NEAR(calloutLookAt(0.6f).scale, 1.0f, 1e-4f);
}

TEST(CalloutWords, OnePerKindAndTheCrashSaysHowToGoOn) {
  struct Case {
    CalloutKind kind;
    bool checkpoint, mobile;
    const char* words;
  } cases[] = {
      {CalloutKind::BackFlip, false, false, "BACK FLIP +100"},
      {CalloutKind::FrontFlip, false, false, "FRONT FLIP +150"},
      {CalloutKind::Checkpoint, false, false, "CHECKPOINT"},
      {CalloutKind::Finish, false, false, "FINISH"},
      {CalloutKind::Crash, true, false, "CRASH!\nTAP OR PRESS C TO GO ON\nR TO RESTART"},
      {CalloutKind::Crash, false, false, "CRASH!\nPRESS R TO RESTART"},
      {CalloutKind::Crash, true, true, "CRASH!\nTAP TO GO ON FROM THE CHECKPOINT"},
  };
  // The checkpoint flag changes the crash words alone. With the level's own restart off, a crash
  // without a checkpoint has nothing to go on from, so its words offer just R.
  for (const Case& c : cases) EXPECT_EQ(calloutWords(c.kind, c.checkpoint, c.mobile), c.words);
  // A level that restarts itself: past a checkpoint R is a tap back to it, a hold to the start.
  Motorcycle_Controller::levelTakesRestart = true;
  EXPECT_EQ(calloutWords(CalloutKind::Crash, true, false), "CRASH!\nTAP, C OR R TO GO ON\nHOLD R TO RESTART");
  EXPECT_EQ(calloutWords(CalloutKind::Crash, false, false), "CRASH!\nPRESS R TO RESTART");
  // The flag is static and outlives this test. Left true, it would change the crash words that
  // later tests in the same process expect. The checks above are EXPECTs, so a failed one still
  // reaches this reset.
  Motorcycle_Controller::levelTakesRestart = false;
}

// A sound manager built as the consent scene builds it, with the clips the callouts use.
SoundManager_Script* addSoundManager(Engine& engine) {
  // The manager must live in the same engine as the ride under test. Each clip gets its own path,
  // so a test can tell from the channel's clip which sound was chosen.
  Object* root = engine.createObject("SoundManager");
  for (const char* name : {"Music", "Spare", "Effects", "Result", "Ambience"})
    engine.createObject(name, root)->addComponent<AudioSource>();
  auto* sm = root->addComponent<SoundManager_Script>();
  sm->cashCollectSound = {"sounds/cash_collect.wav"};
  sm->dingSound = {"sounds/ding.wav"};
  sm->deathsound = {"sounds/death.wav"};
  sm->levelComplete = {"sounds/level_complete.wav"};
  return sm;
}

// One row of the parameterised test: where to start, what to hold, and what must then be seen and
// heard.
struct CalloutRide {
  const char* what;
  int bike;
  float startX;
  Key lean;  // held from the kicker's lip; None: throttle alone
  CalloutKind kind;
  const char* words;
  const char* sound;  // path of the clip the sound manager plays
  int soundChannel;   // which of its channels plays it
  // A function rather than a colour, because the rows are built before any ride exists; the test
  // calls it on the live callouts. The lambdas capture nothing, which lets them convert to this
  // plain pointer.
  Color (*color)(const Callouts&);
  bool fades = true;  // false: held until the rider goes on (a crash with no level manager)
};

class CalloutsOnThePracticeGround : public ::testing::TestWithParam<CalloutRide> {
 protected:
  // The instance is static, while the ride that owned the manager is local to the test body and
  // already gone here. Clearing it lets a later test start without a manager. The plain TESTs
  // below share the suite's name but not this fixture, so they don't run this.
  void TearDown() override { SoundManager_Script::_instance.reset(); }
};

// Rides until the first callout appears, whatever its kind, and then checks it. A start position
// that met another event first would therefore fail on the kind.
TEST_P(CalloutsOnThePracticeGround, ShowsTheWordsInTheKindsColourWithItsSound) {
  const CalloutRide& c = GetParam();
  PracticeRide ride(c.bike, c.startX);
  SoundManager_Script* sm = addSoundManager(ride.engine);
  Callouts* callouts = Callouts::inst.get();
  ASSERT_NE(callouts, nullptr) << "the practice ground instances the callouts template";
  Object* banner = callouts->banner.get();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->activeSelf()) << "nothing shows before anything happens";

  ride.key(Key::Up, true);
  if (c.lean != Key::None) {
    // For a flip the throttle carries the bike to x = 71.5, then is swapped for the lean key,
    // which stays down until the callout shows.
    ASSERT_TRUE(ride.until([&] { return ride.bodyPos().x > 71.5f; }, 20.0));
    ride.key(Key::Up, false);
    ride.key(c.lean, true);
  }
  ASSERT_TRUE(ride.until([&] { return callouts->showing(); }, 20.0)) << c.what;
  EXPECT_EQ(callouts->kind(), c.kind) << c.what;
  EXPECT_EQ(callouts->words(), c.words);
  EXPECT_EQ(callouts->text->text, c.words);
  EXPECT_EQ(callouts->shadow->text, c.words);
  EXPECT_TRUE(banner->activeInHierarchy());
  // The sound is checked before more time is ridden, while the clip is still playing.
  AudioSource* channel = sm->channel(c.soundChannel);
  EXPECT_EQ(channel->clip.path, c.sound) << c.what;
  EXPECT_TRUE(channel->isPlaying()) << c.what;
  if (c.lean != Key::None) ride.key(c.lean, false);
  ride.key(Key::Up, false);

  // Held in full at half a second, in the kind's colour, then gone once faded.
  ride.seconds(0.5);
  const Color want = c.color(*callouts);
  EXPECT_EQ(callouts->text->color, want);
  EXPECT_NEAR(banner->transform().localScale().x, 1.0f, 1e-4f);
  // 0.5 + 0.9 = 1.4 s, past the 1.25 s a fading callout lasts. The crash row expects the opposite,
  // words and banner both still up.
  ride.seconds(0.9);
  EXPECT_EQ(callouts->showing(), !c.fades);
  EXPECT_EQ(banner->activeSelf(), !c.fades);
}

// The starts pick the event. From 160.5 the checkpoint comes first; 165.5 is beyond it, so that
// crash has no checkpoint to offer and its words name R alone. The row names become test names,
// which gtest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CalloutsOnThePracticeGround,
    ::testing::Values(
        CalloutRide{"backFlip", 0, 0.0f, Key::Left, CalloutKind::BackFlip, "BACK FLIP +100", "sounds/cash_collect.wav",
                    SoundManager_Script::kEffects, [](const Callouts& k) { return k.flipColor; }},
        CalloutRide{"frontFlip", 2, 0.0f, Key::Right, CalloutKind::FrontFlip, "FRONT FLIP +150",
                    "sounds/cash_collect.wav", SoundManager_Script::kEffects,
                    [](const Callouts& k) { return k.flipColor; }},
        CalloutRide{"checkpoint", 0, 160.5f, Key::None, CalloutKind::Checkpoint, "CHECKPOINT", "sounds/ding.wav",
                    SoundManager_Script::kEffects, [](const Callouts& k) { return k.checkpointColor; }},
        CalloutRide{"crash", 0, 165.5f, Key::None, CalloutKind::Crash, "CRASH!\nPRESS R TO RESTART", "sounds/death.wav",
                    SoundManager_Script::kEffects, [](const Callouts& k) { return k.crashColor; }, false},
        CalloutRide{"finish", 0, 250.0f, Key::None, CalloutKind::Finish, "FINISH", "sounds/level_complete.wav",
                    SoundManager_Script::kResult, [](const Callouts& k) { return k.finishColor; }}),
    [](const ::testing::TestParamInfo<CalloutRide>& info) { return std::string(info.param.what); });

// Four colours serve five kinds, since both flips use flipColor. The loops compare each pair once.
TEST(CalloutsOnThePracticeGround, EveryKindHasItsOwnColour) {
  PracticeRide ride;
  const Callouts& c = *Callouts::inst;
  const Color colors[] = {c.flipColor, c.checkpointColor, c.crashColor, c.finishColor};
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NE(colors[i], colors[j]) << i << " and " << j;
}

TEST(CalloutsOnThePracticeGround, WithoutASoundManagerTheyShowQuietly) {
  PracticeRide ride(0, 160.5f);
  // A manager left behind by an earlier test would make this one pass without testing anything, so
  // its absence is asserted first.
  ASSERT_EQ(SoundManager_Script::get(), nullptr);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Callouts::inst->showing(); }, 5.0));
  EXPECT_EQ(Callouts::inst->words(), "CHECKPOINT");
}

TEST(CalloutsOnThePracticeGround, ACrashAfterACheckpointOffersTheRespawn) {
  // The same start as the checkpoint row, but ridden on to the crash, so the checkpoint has been
  // passed by then.
  PracticeRide ride(0, 160.5f);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 10.0));
  EXPECT_EQ(Callouts::inst->kind(), CalloutKind::Crash);
  EXPECT_EQ(Callouts::inst->words(), "CRASH!\nTAP OR PRESS C TO GO ON\nR TO RESTART");
}

TEST(CalloutsOnThePracticeGround, TheCrashWordsStayUntilTheRiderGoesOn) {
  PracticeRide ride(0, 160.5f);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 10.0));
  ride.key(Key::Up, false);
  // More than twice the 1.25 s of an ordinary callout, so words still at full alpha must be held
  // on purpose.
  ride.seconds(3.0);
  Callouts& c = *Callouts::inst;
  EXPECT_TRUE(c.showing());
  EXPECT_EQ(c.kind(), CalloutKind::Crash);
  EXPECT_FLOAT_EQ(c.text->color.a, c.crashColor.a) << "held in full";
  // C respawns at the checkpoint; the words fade as for any callout.
  ride.key(Key::C, true);
  // One frame with the key down is enough for the press to be seen. The 0.6 s after it is twice
  // the 0.3 s fade.
  ride.frames(1);
  ride.key(Key::C, false);
  ride.seconds(0.6);
  EXPECT_FALSE(c.showing());
  EXPECT_TRUE(Motorcycle_Controller::isControllable);
}

TEST(CalloutsOnThePracticeGround, RAfterACrashRestartsTheLevel) {
  PracticeRide ride(0, 165.5f);
  ride.key(Key::Up, true);
  ASSERT_TRUE(ride.until([] { return Motorcycle_Controller::crashed; }, 10.0));
  ride.key(Key::Up, false);
  // A Ref, not a raw pointer: it turns false once its object is destroyed, which makes the check
  // after the restart possible.
  Ref<Object> crashedRoot = Motorcycle_Controller::inst->object().ref();
  ride.key(Key::R, true);
  ride.frames(2);
  ride.key(Key::R, false);
  ride.frames(2);
  EXPECT_FALSE(crashedRoot) << "the crashed bike went with the old scene";
  // The restart replaces the bike, so the controller is read again from the static instance; a
  // pointer kept from before would dangle.
  Motorcycle_Controller* fresh = Motorcycle_Controller::inst.get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Motorcycle_Controller::isControllable);
  // The ride began at 165.5, so x near 0 shows that the scene's own start is used, not the place
  // this test chose.
  EXPECT_NEAR(fresh->body->position().x, 0.0f, 0.5f) << "back at the start";
  EXPECT_FALSE(Callouts::inst->showing()) << "the new scene's callouts start hidden";
}

}  // namespace
}  // namespace sl::game
