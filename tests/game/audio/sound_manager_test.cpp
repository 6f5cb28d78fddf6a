// The sound manager on the real consent scene, over the engine's silent audio backend (which
// keeps time, so playing, ending and clip positions behave as with sound).
#include "game/audio/sound_manager_script.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/services/ads_plugin.h"
#include "game/services/services_fixture.h"
#include "game/state/game_constant.h"
#include "support/process.h"

namespace sl::game {
namespace {

// Each test calls start() itself, because some need a second run or another store. The manager is
// reached through a static, so the statics are cleared around each engine's life, after the old
// engine is gone and before a new one is made.
class SoundManager : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    dir_ = sl::test::tempDir("sound");
  }
  void TearDown() override {
    engine_.reset();
    reset();
  }
  static void reset() { testing::resetStatics(); }
  // A new run of the game over the same settings store.
  void start() {
    // The old engine must go before the statics are cleared and the new one is built. dir_ is left
    // alone, so settings written in the last run are read again in this one. Pointers to the old
    // run's objects, sliders included, are dead after this, and sm_ is fetched anew.
    engine_.reset();
    reset();
    engine_ = testing::makeGame(dir_);
    testing::loadConsentScene(*engine_);
    sm_ = SoundManager_Script::get();
    ASSERT_NE(sm_, nullptr);
  }
  void run(double seconds) {
    // The small margin keeps rounding in the running sum from adding a frame: 0.1 s is five frames
    // of 0.02.
    for (double t = 0; t < seconds - 1e-9; t += 0.02) engine_->runFrame(0.02);
  }
  AudioSource& ch(int i) { return *sm_->channel(i); }

  // A slider whose value-changed event calls a sound-manager operation, as in the menu scene.
  Slider* slider(const std::string& name, const char* op) {
    Object* o = engine_->createObject(name);
    Slider* s = o->addComponent<Slider>();
    // Set quietly and before the event is bound, so making a slider stores nothing.
    s->setValueWithoutNotify(1);
    // The component type and the operation are given by name, as strings, so renaming either in
    // the class means changing it here and in the callers too.
    s->onValueChanged.calls.push_back({sm_->object().ref(), "SoundManager_Script", op, {}});
    return s;
  }
  // The menu's start-up order for sound.
  void menuStart(Slider* volume, Slider* music) {
    sm_->playMusic_Sound(sm_->mmSound);
    sm_->playMusic_Sound(sm_->mmSound);
    // The sliders must be bound before the two calls below, which move them to the stored values.
    // With nothing stored, both volumes fall back to 1.
    sm_->volumeSilder = volume->refAs<Slider>();
    sm_->musicSilder = music->refAs<Slider>();
    sm_->set_AudioListinerVolume(engine_->settings().getFloat("savedVolume", 1.0f));
    sm_->set_AudioListinerMusic(engine_->settings().getFloat("savedMusicVolume", 1.0f));
  }
  float listener() { return engine_->system<AudioSystem>().listenerVolume(); }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  SoundManager_Script* sm_ = nullptr;
};

TEST_F(SoundManager, EveryClipItNamesIsASoundOfTheGame) {
  start();
  const TypeInfo* type = ComponentRegistry::global().find("SoundManager_Script");
  ASSERT_NE(type, nullptr);
  int clips = 0;
  // Walking the registered fields covers a newly added clip without naming it here; access() gives
  // the field's address inside this manager. The files are really decoded, so a missing or
  // unreadable sound fails too. Only the three music tracks have a length range, 8 to 15 s. The
  // count of 16 has to be changed when a clip field is added or removed.
  for (const FieldInfo& f : type->fields) {
    if (f.kind != FieldKind::AssetRef) continue;
    ++clips;
    const AssetRef& ref = *static_cast<AssetRef*>(f.access(sm_));
    ASSERT_FALSE(ref.empty()) << f.name;
    auto clip = decodeAudioFile(engine_->assetPath(ref.path));
    ASSERT_NE(clip, nullptr) << f.name << " " << ref.path;
    EXPECT_EQ(clip->channels, 1) << ref.path;
    EXPECT_EQ(clip->sampleRate, 22050) << ref.path;
    EXPECT_GT(clip->duration(), 0.02) << ref.path;
    if (f.name == "mmSound" || f.name == "gpSound" || f.name == "gpSound_2") {
      EXPECT_GE(clip->duration(), 8.0) << ref.path;
      EXPECT_LE(clip->duration(), 15.0) << ref.path;
    }
  }
  EXPECT_EQ(clips, 16);
  for (int i = 0; i < 5; ++i) EXPECT_NE(sm_->channel(i), nullptr) << i;
  EXPECT_TRUE(ch(SoundManager_Script::kMusic).loop);
}

TEST_F(SoundManager, ASecondInstanceRemovesItselfAndTheFirstOutlivesLoads) {
  start();
  SoundManager_Script* first = sm_;
  engine_->loadScene(0);
  engine_->runFrames(2);
  engine_->loadScene("Main_Menu");
  engine_->runFrames(2);
  EXPECT_EQ(SoundManager_Script::get(), first);
  int managers = 0;
  // Only root objects are looked at, which is where the manager lives. Playing music afterwards
  // shows that the survivor's channels still work after both loads.
  for (Object* o : engine_->roots()) managers += o->getComponent<SoundManager_Script>() != nullptr;
  EXPECT_EQ(managers, 1);
  first->playMusic_Sound(first->gpSound);
  run(0.1);
  EXPECT_TRUE(first->channel(SoundManager_Script::kMusic)->isPlaying());
}

TEST_F(SoundManager, ASecondEffectCutsTheFirst) {
  start();
  sm_->dingSoundEffect();  // 0.6 s
  run(0.1);
  sm_->CountDownEffect();  // 0.25 s, on the same channel
  EXPECT_EQ(ch(SoundManager_Script::kEffects).clip.path, sm_->countdown.path);
  // That is 0.44 s after the ding began, inside its 0.6 s, and longer than the countdown's 0.25 s.
  // Silence here therefore means that the ding was cut and the countdown has run out.
  run(0.34);
  // The ding would still ring here had it kept playing.
  EXPECT_FALSE(ch(SoundManager_Script::kEffects).isPlaying());
}

TEST_F(SoundManager, AClickDoesNotStopTheJingle) {
  start();
  sm_->levelFail_Or_CompleteSound(sm_->levelComplete);
  run(0.2);
  sm_->buttonClickSound();
  run(0.2);
  EXPECT_TRUE(ch(SoundManager_Script::kResult).isPlaying());
  // Two runs of 0.2 s give 0.4, so the jingle was neither paused nor restarted by the click, which
  // went to the effects channel.
  EXPECT_NEAR(ch(SoundManager_Script::kResult).time(), 0.4, 0.05);
  EXPECT_EQ(ch(SoundManager_Script::kEffects).clip.path, sm_->buttonClick.path);
  sm_->Stop_levelFail_Or_CompleteSound();
  EXPECT_FALSE(ch(SoundManager_Script::kResult).isPlaying());
}

TEST_F(SoundManager, SliderValuesAreStoredAndTheNextMenuRestoresThem) {
  start();
  Slider* volume = slider("VolumeSlider", "changeVolume");
  Slider* music = slider("MusicSlider", "changeMusic_Vol");
  menuStart(volume, music);
  EXPECT_FLOAT_EQ(listener(), 1.0f);  // fresh install
  volume->setValue(0.3f);
  music->setValue(0.55f);
  EXPECT_FLOAT_EQ(listener(), 0.3f);
  EXPECT_FLOAT_EQ(ch(SoundManager_Script::kMusic).volume, 0.55f);
  // The fallback of -1 cannot be a volume, so a value that was not stored shows up as a failure.
  EXPECT_FLOAT_EQ(engine_->settings().getFloat("savedVolume", -1), 0.3f);
  EXPECT_FLOAT_EQ(engine_->settings().getFloat("savedMusicVolume", -1), 0.55f);

  start();  // the next run
  Slider* volume2 = slider("VolumeSlider", "changeVolume");
  Slider* music2 = slider("MusicSlider", "changeMusic_Vol");
  menuStart(volume2, music2);
  EXPECT_FLOAT_EQ(listener(), 0.3f);
  // The new slider started at 1, so 0.3 can have come only from the store of the run before.
  EXPECT_FLOAT_EQ(volume2->value(), 0.3f);
  EXPECT_FLOAT_EQ(music2->value(), 0.55f);
  EXPECT_FLOAT_EQ(ch(SoundManager_Script::kMusic).volume, 0.55f);  // the saved volume holds in the menu
  EXPECT_EQ(ch(SoundManager_Script::kMusic).clip.path, sm_->mmSound.path);
  EXPECT_TRUE(ch(SoundManager_Script::kMusic).isPlaying());
}

// Gameplay music plays at its own level scaled by the music slider: at 0 it is silent.
TEST_F(SoundManager, GameplayMusicFollowsTheMusicSlider) {
  struct Case {
    float saved;  // < 0: never saved
    float gameplay;
  };
  // The gameplay level is 0.08 at full slider, and the saved value multiplies it: 0.9 gives 0.072
  // and 0.5 gives 0.04. With nothing saved the slider counts as 1. The menu track itself plays at
  // the slider's plain value, which is checked first.
  for (const Case& c : {Case{0.9f, 0.072f}, Case{0.0f, 0.0f}, Case{-1, 0.08f}, Case{0.5f, 0.04f}}) {
    SCOPED_TRACE(c.saved);
    dir_ = sl::test::tempDir("sound-music");  // a fresh store each time
    start();
    if (c.saved >= 0) engine_->settings().setFloat("savedMusicVolume", c.saved);
    menuStart(slider("V", "changeVolume"), slider("M", "changeMusic_Vol"));
    ASSERT_FLOAT_EQ(ch(SoundManager_Script::kMusic).volume, c.saved >= 0 ? c.saved : 1.0f);
    sm_->playMusic_Sound(sm_->gpSound);
    EXPECT_FLOAT_EQ(ch(SoundManager_Script::kMusic).volume, c.gameplay);
    EXPECT_EQ(ch(SoundManager_Script::kMusic).clip.path, sm_->gpSound.path);
  }
}

TEST_F(SoundManager, ResumeRestartsTheMusicFromItsBeginning) {
  start();
  sm_->playMusic_Sound(sm_->gpSound_2);
  run(2.0);
  ASSERT_NEAR(ch(SoundManager_Script::kMusic).time(), 2.0, 0.1);
  sm_->gp_Sound_Stop();
  run(0.5);
  EXPECT_FALSE(ch(SoundManager_Script::kMusic).isPlaying());
  sm_->gp_Sound_Resume();
  run(0.1);
  EXPECT_TRUE(ch(SoundManager_Script::kMusic).isPlaying());
  // A resume from where it stopped would read about 2.1 s here.
  EXPECT_LT(ch(SoundManager_Script::kMusic).time(), 0.2);
}

TEST_F(SoundManager, TheSmallerOperations) {
  start();
  sm_->playRainMusic_Sound();
  EXPECT_EQ(ch(SoundManager_Script::kAmbience).clip.path, sm_->rainSound.path);
  EXPECT_FLOAT_EQ(ch(SoundManager_Script::kAmbience).volume, 1.0f);
  EXPECT_FALSE(ch(SoundManager_Script::kAmbience).isPlaying());  // the scene starts it, if at all

  sm_->CharacterSelectSound();
  EXPECT_TRUE(ch(SoundManager_Script::kEffects).isPlaying());
  sm_->CharacterSelectSoundStop();
  // Stopping leaves the clip on the channel, so the path still names it after the sound has ended.
  EXPECT_EQ(ch(SoundManager_Script::kEffects).clip.path, sm_->characterSound.path);
  EXPECT_FALSE(ch(SoundManager_Script::kEffects).isPlaying());

  sm_->RaceStartSoundEffect();
  EXPECT_EQ(ch(SoundManager_Script::kEffects).clip.path, sm_->startRace.path);
  bool logged = false;
  for (auto& l : log::recent()) logged = logged || l.text == "race start";
  EXPECT_TRUE(logged);

  // A slider handler with no slider bound does nothing.
  sm_->volumeSilder.reset();
  sm_->changeVolume();
  // The store is fresh and the menu start was not run, so the missing key shows that the handler
  // left before saving.
  EXPECT_FALSE(engine_->settings().hasKey("savedVolume"));
}

}  // namespace
}  // namespace sl::game
