/*
 * Exercises audio at three levels: clip decoding and caching, playback bookkeeping on a silent
 * headless engine, and samples rendered through a loopback device. Tone files are generated once
 * for the fixture's suite, while each test gets its own engine pointed at them. Silent tests
 * advance playback by running engine frames, whereas loopback tests advance it by rendering
 * samples. Objects made inside a loop are destroyed and flushed before the next case, because
 * sources and listeners left behind would change its counts and gains.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/ui_fixture.h"

namespace sl {
namespace {

// A mono 16-bit WAV of a sine tone.
void writeTone(const std::string& path, double seconds, double hz, int rate = 44100, double amp = 0.5) {
  // One sample per tick of the rate: 0.25 s at 44100 Hz gives 11025 samples, or 22050 bytes of
  // data.
  const int n = static_cast<int>(seconds * rate);
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    pcm[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(amp * 32767 * std::sin(2 * M_PI * hz * i / rate));
  // The bytes go out in the host's order, and WAV fields are little-endian, so the files are valid
  // only when written on a little-endian machine.
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(path, std::ios::binary);
  const std::uint32_t bytes = static_cast<std::uint32_t>(n * 2);
  o.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte chunk header: the 44 bytes of headers minus 8 give 36,
  // plus the samples.
  u32(o, 36 + bytes);
  o.write("WAVEfmt ", 8);
  // The format chunk is 16 bytes long: PCM, one channel, sample rate, bytes per second, 2 bytes
  // per sample frame, 16 bits per sample. Changing the sample type or channel count means changing
  // the rate * 2 and the block size with it.
  u32(o, 16);
  u16(o, 1);
  u16(o, 1);
  u32(o, static_cast<std::uint32_t>(rate));
  u32(o, static_cast<std::uint32_t>(rate * 2));
  u16(o, 2);
  u16(o, 16);
  o.write("data", 4);
  u32(o, bytes);
  o.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

class AudioTest : public ::testing::Test {
 protected:
  // GoogleTest calls this before it constructs the first fixture object, which matters because the
  // engine member reads the assets path while it is being initialised.
  static void SetUpTestSuite() {
    assets = new test::TempAssets("audio");
    writeTone(assets->path() + "/tone.wav", 1.0, 440);
    writeTone(assets->path() + "/short.wav", 0.25, 880);
    assets->write("broken.wav", "not a sound");
    assets->write("broken.ogg", "OggS but not really");
  }
  static void TearDownTestSuite() {
    delete assets;
    assets = nullptr;
  }
  static EngineOptions options() {
    EngineOptions o;
    o.assetsDir = assets->path();
    return o;
  }
  static test::TempAssets* assets;
  Engine engine{options()};
  // Every call makes a new object, so a test that wants a clean engine again has to destroy
  // s->object() and flush.
  AudioSource* source(const std::string& clip) {
    auto* s = engine.createObject("Speaker")->addComponent<AudioSource>();
    s->clip.path = clip;
    return s;
  }
};
test::TempAssets* AudioTest::assets = nullptr;

TEST_F(AudioTest, ClipsDecodeOnceAndBadFilesFailWithALine) {
  auto& sys = engine.system<AudioSystem>();
  auto tone = sys.clip("tone.wav");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->sampleRate, 44100);
  EXPECT_EQ(tone->channels, 1);
  EXPECT_NEAR(tone->duration(), 1.0, 1e-3);
  // Equality here means the second request handed back the clip already decoded, not a fresh copy.
  EXPECT_EQ(sys.clip("tone.wav"), tone) << "cached";
  log::clear();
  EXPECT_EQ(sys.clip("broken.wav"), nullptr);
  EXPECT_EQ(sys.clip("missing.wav"), nullptr);
  EXPECT_EQ(sys.clip("broken.ogg"), nullptr);
  auto lines = log::recent();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  // The failure is remembered as well: asking again returns null without adding a fourth line.
  EXPECT_EQ(sys.clip("broken.wav"), nullptr);
  EXPECT_EQ(log::recent().size(), 3u) << "one line per bad file";
}

TEST_F(AudioTest, HeadlessPlaybackIsSilentButKeepsTime) {
  EXPECT_TRUE(engine.options().headless);
  struct Case {
    const char* name;
    bool loop;
    float pitch;
    int playingAfter, stoppedAfter;  // frames of 0.05 s real time
  };
  // The tone lasts 1 s, which is 20 frames of 0.05 s, so it is checked at 17 and 22. At double
  // pitch it lasts 10 frames, checked at 8 and 11. The looping case runs 60 frames, three times
  // the clip, and -1 skips the check for an end.
  for (const Case& c :
       {Case{"once", false, 1, 17, 22}, Case{"double pitch", false, 2, 8, 11}, Case{"looping", true, 1, 60, -1}}) {
    SCOPED_TRACE(c.name);
    AudioSource* s = source("tone.wav");
    s->loop = c.loop;
    s->pitch = c.pitch;
    s->play();
    EXPECT_TRUE(engine.system<AudioSystem>().silent());
    EXPECT_TRUE(s->isPlaying());
    engine.runFrames(c.playingAfter, 0.05);
    EXPECT_TRUE(s->isPlaying());
    if (c.stoppedAfter > 0) {
      engine.runFrames(c.stoppedAfter - c.playingAfter, 0.05);
      EXPECT_FALSE(s->isPlaying());
    }
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    // Destruction is completed by the flush, so the next case starts without this speaker.
    s->object().destroy();
    engine.flushDestroyed();
  }
}

TEST_F(AudioTest, PlaybackRunsInRealTimeEvenWhenTheGameIsPaused) {
  AudioSource* s = source("short.wav");
  // With game time frozen, the quarter-second clip can only end if playback follows real time.
  engine.setTimeScale(0);
  s->play();
  engine.runFrames(20, 0.02);  // 0.4 s of real time
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeClipChangesDisablingAndMissingClips) {
  Object* o = engine.createObject("Music");
  // The object is inactive before the component is added, so the clip and playOnAwake are set
  // before anything can start. Activation is then the moment that plays.
  o->setActive(false);
  auto* s = o->addComponent<AudioSource>();
  s->clip.path = "tone.wav";
  s->playOnAwake = true;
  s->loop = true;
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);
  EXPECT_TRUE(s->isPlaying());
  // Changing the clip only stops playback; the new one stays silent until play() is called.
  s->setClip(AssetRef{"short.wav"});
  EXPECT_FALSE(s->isPlaying()) << "a new clip stops the old one";
  s->play();
  EXPECT_TRUE(s->isPlaying());
  o->setActive(false);
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);  // plays on awake again
  EXPECT_TRUE(s->isPlaying());

  // A clip that can't be loaded and an empty path both leave play() without effect, and the source
  // does not report itself as playing.
  AudioSource* none = source("missing.wav");
  none->play();
  EXPECT_FALSE(none->isPlaying());
  AudioSource* empty = source("");
  empty->play();
  EXPECT_FALSE(empty->isPlaying());
}

// Only sources that can sound are synced each frame; a disabled one with a one-shot still
// playing stays until it ends, so its voice is given back.
TEST_F(AudioTest, OnlyEnabledSourcesAndTheirRunningOneShotsAreSynced) {
  auto& sys = engine.system<AudioSystem>();
  struct Case {
    const char* name;
    bool startActive;
    bool oneShot;        // a one-shot plays when it is disabled
    std::size_t liveOn;  // live sources while enabled
    std::size_t liveJustOff, liveLater;
  };
  for (const Case& c : {Case{"plain", true, false, 1, 0, 0}, Case{"one-shot running", true, true, 1, 1, 0},
                        Case{"created inactive", false, false, 1, 0, 0}}) {
    SCOPED_TRACE(c.name);
    Object* o = engine.createObject("Speaker");
    o->setActive(c.startActive);
    auto* s = o->addComponent<AudioSource>();
    s->clip.path = "tone.wav";
    EXPECT_EQ(sys.liveSourceCount(), c.startActive ? 1u : 0u) << "an inactive object's source is not synced";
    o->setActive(true);
    // sourceCount covers every existing source, active or not, while liveSourceCount covers those
    // being synced.
    EXPECT_EQ(sys.sourceCount(), 1u);
    EXPECT_EQ(sys.liveSourceCount(), c.liveOn);
    if (c.oneShot) s->playOneShot(AssetRef{"short.wav"});
    // After one 0.05 s frame the 0.25 s one-shot is still running, so its disabled source stays
    // live; a source without one drops out at once.
    o->setActive(false);
    engine.runFrames(1, 0.05);
    EXPECT_EQ(sys.liveSourceCount(), c.liveJustOff);
    engine.runFrames(10, 0.05);  // half a second: the quarter-second one-shot is over
    EXPECT_EQ(sys.liveSourceCount(), c.liveLater);
    o->destroy();
    engine.flushDestroyed();
    EXPECT_EQ(sys.sourceCount(), 0u);
    EXPECT_EQ(sys.liveSourceCount(), 0u);
  }
}

TEST_F(AudioTest, ListenerVolumeIsClamped) {
  auto& sys = engine.system<AudioSystem>();
  EXPECT_FLOAT_EQ(sys.listenerVolume(), 1.0f);
  for (auto [in, out] : {std::pair{0.3f, 0.3f}, {-1.0f, 0.0f}, {4.0f, 1.0f}}) {
    sys.setListenerVolume(in);
    EXPECT_FLOAT_EQ(sys.listenerVolume(), out);
  }
}

TEST(AudioRolloff, IsLinearBetweenMinAndMaxDistance) {
  struct Case {
    float d, min, max, gain;
  };
  // Between the limits the gain is 1 - (d - min) / (max - min): distance 6 in 1..11 gives 1 - 5/10
  // = 0.5. The last two cases put max below min and still expect full gain at 5 and silence at 12.
  for (const Case& c : {Case{0, 1, 11, 1}, Case{1, 1, 11, 1}, Case{6, 1, 11, 0.5f}, Case{11, 1, 11, 0},
                        Case{50, 1, 11, 0}, Case{5, 10, 5, 1}, Case{12, 10, 5, 0}})
    EXPECT_FLOAT_EQ(linearRolloff(c.d, c.min, c.max), c.gain) << c.d << " in " << c.min << ".." << c.max;
}

TEST_F(AudioTest, SpatialSourcesFadeWithDistanceFromTheListener) {
  Object* ear = engine.createObject("Camera");
  ear->addComponent<AudioListener>();
  ear->transform().setLocalPosition({10, 0, 0});
  AudioSource* s = source("tone.wav");
  s->volume = 0.8f;
  s->minDistance = 2;
  s->maxDistance = 22;
  s->object().transform().setLocalPosition({22, 0, 0});  // 12 from the listener: halfway
  EXPECT_FLOAT_EQ(s->effectiveGain(), 0.8f) << "not spatial: full volume";
  s->spatial = true;
  // 12 units away in a range of 2..22 leaves half the gain, multiplied by the source's volume: 0.8
  // * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(s->effectiveGain(), 0.4f);
  // Now 30 from the listener, beyond maxDistance, so the gain reaches zero and goes no lower.
  s->object().transform().setLocalPosition({40, 0, 0});
  EXPECT_FLOAT_EQ(s->effectiveGain(), 0.0f);
}

// Sounds are heard from the first made of the listeners on active objects; none: the origin.
TEST_F(AudioTest, TheFirstListenerOnAnActiveObjectHears) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the
    // objects it may change as arguments.
    void (*change)(Object* first, Object* firstParent, Object* second);
    float heardFromX;
  };
  const Case cases[] = {
      {"both there", [](Object*, Object*, Object*) {}, 10},
      {"first deactivated", [](Object* first, Object*, Object*) { first->setActive(false); }, 30},
      {"first's parent deactivated", [](Object*, Object* parent, Object*) { parent->setActive(false); }, 30},
      {"first destroyed", [](Object* first, Object*, Object*) { first->destroy(); }, 30},
      {"first's listener destroyed",
       [](Object* first, Object*, Object*) { first->getComponent<AudioListener>()->destroy(); }, 30},
      {"first moved",
       [](Object*, Object* parent, Object*) {
         // The ears keep their local x of 10 under a parent at 5, so the expected 15 shows that
         // the world position is used.
         parent->transform().setLocalPosition({5, 0, 0});
       },
       15},
      {"both deactivated",
       [](Object* first, Object*, Object* second) {
         first->setActive(false);
         second->setActive(false);
       },
       0},
      {"first deactivated and back",
       [](Object* first, Object*, Object*) {
         // Reactivating gives the first listener its precedence back: the answer is 10, not the
         // spare's 30.
         first->setActive(false);
         first->setActive(true);
       },
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* parent = engine.createObject("Rig");
    Object* first = engine.createObject("Ears", parent);
    first->transform().setLocalPosition({10, 0, 0});
    first->addComponent<AudioListener>();
    Object* second = engine.createObject("Spare ears");
    second->transform().setLocalPosition({30, 0, 0});
    second->addComponent<AudioListener>();
    AudioSource* s = source("tone.wav");
    s->spatial = true;
    s->minDistance = 0;
    s->maxDistance = 100;
    // The flush after the change makes sure a destroyed object or listener is gone before the gain
    // is read.
    c.change(first, parent, second);
    engine.flushDestroyed();
    // Gain falls linearly with the distance from the listener to the source at the origin.
    EXPECT_NEAR(s->effectiveGain(), 1.0f - c.heardFromX / 100.0f, 1e-5f);
    // Destroying the rig takes its child ears with it. Were they left, they would come before the
    // next case's listeners and be heard instead.
    parent->destroy();
    second->destroy();
    s->object().destroy();
    engine.flushDestroyed();
  }
}

// Loopback rendering: what the player would hear, sample by sample.
class AudioLoopback : public AudioTest {
 protected:
  // The probe plays a clip before backend() is asked, and if the answer is no longer Loopback the
  // test is skipped. Otherwise the probe is destroyed so that it adds nothing to the renders that
  // follow.
  void SetUp() override {
    engine.system<AudioSystem>().selectBackend(AudioSystem::Backend::Loopback, 44100);
    AudioSource* probe = source("tone.wav");
    probe->play();
    if (engine.system<AudioSystem>().backend() != AudioSystem::Backend::Loopback)
      GTEST_SKIP() << "OpenAL Soft loopback device not available";
    probe->object().destroy();
    engine.flushDestroyed();
  }
  // Over the later part of a render: the mixer fades gain changes in over its first samples.
  static float peak(const std::vector<float>& s) {
    // Starts at the middle of the buffer and looks at both channels. An empty buffer gives 0.
    float p = 0;
    for (std::size_t i = s.size() / 2; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
    return p;
  }
  static int zeroCrossings(const std::vector<float>& s) {
    // Samples are interleaved left and right, so a step of 2 compares neighbours within one
    // channel. A sine changes sign twice per cycle, which makes the count a measure of pitch.
    int n = 0;
    for (std::size_t i = 2; i < s.size(); i += 2) n += (s[i - 2] < 0) != (s[i] < 0);  // left channel
    return n;
  }
};

TEST_F(AudioLoopback, VolumeListenerVolumeAndPitchShapeTheOutput) {
  auto& sys = engine.system<AudioSystem>();
  AudioSource* s = source("tone.wav");
  s->play();
  // 4410 frames at 44100 Hz are 0.1 s. 440 Hz has 44 cycles in that time, hence about 88
  // crossings.
  auto full = sys.renderLoopback(4410);
  float p1 = peak(full);
  EXPECT_GT(p1, 0.1f) << "the tone is heard";
  int z1 = zeroCrossings(full);
  EXPECT_NEAR(z1, 88, 4) << "440 Hz over 0.1 s";

  sys.setListenerVolume(0.5f);
  // The tone keeps playing between renders, so each one hears the next 0.1 s. The three renders
  // before the replay use 0.3 s of the 1 s clip, and it can't run out in between.
  EXPECT_NEAR(peak(sys.renderLoopback(4410)), p1 * 0.5f, p1 * 0.05f);
  sys.setListenerVolume(1);
  s->volume = 0;
  EXPECT_LT(peak(sys.renderLoopback(4410)), 1e-4f);
  s->volume = 1;
  s->pitch = 2;
  // Started again at double pitch, the same 0.1 s holds twice the cycles, about 176 crossings.
  s->play();
  EXPECT_NEAR(zeroCrossings(sys.renderLoopback(4410)), 2 * z1, 8);
  s->stop();
  EXPECT_LT(peak(sys.renderLoopback(4410)), 1e-4f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioLoopback, AClipEndsAndOneShotsMixOverTheSource) {
  auto& sys = engine.system<AudioSystem>();
  AudioSource* s = source("short.wav");
  s->play();
  // No engine frames run here: rendering alone moves playback on and lets the clip finish.
  sys.renderLoopback(44100 / 2);  // half a second: the quarter-second clip is over
  EXPECT_FALSE(s->isPlaying());
  s->playOneShot(AssetRef{"tone.wav"}, 0.5f);
  EXPECT_GT(peak(sys.renderLoopback(4410)), 0.05f);
  EXPECT_FALSE(s->isPlaying()) << "a one-shot is not the source's own clip";
}

}  // namespace
}  // namespace sl

namespace sl {
namespace {

TEST(AudioScene, SourcesComeFromSceneFilesAndPlayOnAwake) {
  test::TempAssets assets("audio_scene");
  // Writing this placeholder creates the sounds directory. writeTone uses a plain ofstream, which
  // does not create missing directories and would fail without it.
  assets.write("sounds/.keep", "");
  writeTone(assets.path() + "/sounds/rain.wav", 0.5, 300);
  assets.write("scenes/Rain.json", R"({"objects": [
    {"name": "Rain", "components": [{"type": "AudioSource", "clip": "sounds/rain.wav", "playOnAwake": true,
                                      "loop": true, "volume": 0.5, "spatial": true, "minDistance": 2,
                                      "maxDistance": 12}]},
    {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "sounds/rain.wav"}]},
    {"name": "Ears", "position": [7, 0, 0], "components": [{"type": "AudioListener"}]}]})");
  EngineOptions opt;
  opt.assetsDir = assets.path();
  Engine e(opt);
  e.loadSceneNow("Rain");
  auto* rain = e.find("Rain")->getComponent<AudioSource>();
  EXPECT_TRUE(rain->isPlaying());
  EXPECT_FLOAT_EQ(rain->effectiveGain(), 0.25f);  // 7 m away: halfway between 2 and 12
  EXPECT_FALSE(e.find("Quiet")->getComponent<AudioSource>()->isPlaying());
  // 2.5 s, five times the length of the rain clip, so a source that did not loop would have ended.
  e.runFrames(50, 0.05);
  EXPECT_TRUE(rain->isPlaying()) << "looping";
}

}  // namespace
}  // namespace sl
