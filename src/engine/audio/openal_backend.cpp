/*
 * Plays clips through OpenAL, either on the default output device or on a loopback device that
 * renders into memory. The factory builds the object and opens it; the other calls rely on the
 * context that opening made current. A clip is uploaded first, which yields a buffer handle, then
 * bound to a voice, then played. Voice handles are OpenAL source names, and most voice calls look
 * them up in one map first, so an unknown or destroyed handle does nothing.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <map>

#include "engine/audio/audio.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace sl {
namespace {

class OpenALBackend : public AudioBackend {
 public:
  // No effect sends: nothing here uses reverb or other effects, and every one of the
  // context's voices would carry mixing state for each send. Sources: as many as the game uses
  // (kMonoVoices, kStereoVoices), not the hundreds the library makes by default.
  bool open(int loopbackRate) {
    // A positive rate picks loopback, whose entry points are extensions and must be looked up at
    // run time. On any failure this returns with members partly set, and the destructor releases
    // whatever was opened.
    if (loopbackRate > 0) {
      if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
      auto openLoop =
          reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
      if (!openLoop || !render_) return false;
      device_ = openLoop(nullptr);
      if (!device_) return false;
      // Key and value pairs ended by a lone 0; the 0 after ALC_MAX_AUXILIARY_SENDS is a value, not
      // the end.
      ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                        ALC_STEREO_SOFT,
                        ALC_FORMAT_TYPE_SOFT,
                        ALC_FLOAT_SOFT,
                        ALC_FREQUENCY,
                        loopbackRate,
                        ALC_MAX_AUXILIARY_SENDS,
                        0,
                        ALC_MONO_SOURCES,
                        kMonoVoices,
                        ALC_STEREO_SOURCES,
                        kStereoVoices,
                        0};
      context_ = alcCreateContext(device_, attrs);
    } else {
      device_ = alcOpenDevice(nullptr);
      if (!device_) return false;
      ALCint attrs[] = {ALC_MAX_AUXILIARY_SENDS, 0, ALC_MONO_SOURCES, kMonoVoices, ALC_STEREO_SOURCES,
                        kStereoVoices,           0};
      context_ = alcCreateContext(device_, attrs);
    }
    if (!context_ || !alcMakeContextCurrent(context_)) return false;
    alDistanceModel(AL_NONE);  // roll-off is computed by the audio system
    return true;
  }
  ~OpenALBackend() override {
    // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
    // source. The context must stay current until both are gone.
    for (auto& [v, s] : voices_) alDeleteSources(1, &v);
    for (ALuint b : buffers_) alDeleteBuffers(1, &b);
    if (context_) {
      if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
  }

  std::uint32_t upload(const AudioClip& clip) override {
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (!b) return 0;
    ALenum fmt = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes: 1000 stereo frames are 2000 samples, so 4000 bytes.
    alBufferData(b, fmt, clip.samples.data(), static_cast<ALsizei>(clip.samples.size() * sizeof(std::int16_t)),
                 clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &b);
      return 0;
    }
    buffers_.push_back(b);
    return b;
  }
  void releaseBuffer(std::uint32_t) override {}
  std::uint32_t createVoice() override {
    ALuint s = 0;  // alGenSources leaves it untouched when there is no context
    alGenSources(1, &s);
    if (!s || alGetError() != AL_NO_ERROR) return 0;
    // Relative to the listener at offset zero, so the voice stays at the listener wherever that
    // is.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    voices_[s] = {};
    return s;
  }
  void destroyVoice(std::uint32_t v) override {
    // Erasing reports 0 for an unknown handle, so a second destroy is harmless.
    if (!voices_.erase(v)) return;
    ALuint s = v;
    alSourceStop(s);
    alDeleteSources(1, &s);
  }
  void setClip(std::uint32_t v, const std::shared_ptr<AudioClip>& clip) override {
    if (!voices_.count(v)) return;
    // Stopping comes first because OpenAL rejects a buffer change on a playing or paused source.
    alSourceStop(v);
    alSourcei(v, AL_BUFFER, clip && clip->backendBuffer ? static_cast<ALint>(clip->backendBuffer) : 0);
    voices_[v] = clip;
  }
  void play(std::uint32_t v) override {
    // A voice with no clip set is left alone.
    if (voices_.count(v) && voices_[v]) alSourcePlay(v);
  }
  void stop(std::uint32_t v) override {
    if (voices_.count(v)) alSourceStop(v);
  }
  void pause(std::uint32_t v) override {
    if (voices_.count(v)) alSourcePause(v);
  }
  bool playing(std::uint32_t v) const override {
    if (!voices_.count(v)) return false;
    ALint state = 0;
    alGetSourcei(v, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  float offsetSeconds(std::uint32_t v) const override {
    if (!voices_.count(v)) return 0;
    ALfloat t = 0;
    alGetSourcef(v, AL_SEC_OFFSET, &t);
    return t;
  }
  void setParams(std::uint32_t v, float gain, float pitch, bool loop) override {
    if (!voices_.count(v)) return;
    alSourcef(v, AL_GAIN, gain);
    // OpenAL needs a positive pitch, so 0 or a negative value becomes 0.01.
    alSourcef(v, AL_PITCH, pitch > 0.01f ? pitch : 0.01f);
    alSourcei(v, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  void setListenerGain(float gain) override { alListenerf(AL_GAIN, gain); }
  std::vector<float> render(int frames) override {
    std::vector<float> out;
    // With an ordinary device render_ stays null and the result is empty.
    if (!render_ || frames <= 0) return out;
    // Two floats per frame: 512 frames give 1024.
    out.resize(static_cast<std::size_t>(frames) * 2);
    render_(device_, out.data(), frames);
    return out;
  }

 private:
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  // Each voice shares ownership of its clip, keeping it alive while bound.
  std::map<std::uint32_t, std::shared_ptr<AudioClip>> voices_;
  std::vector<ALuint> buffers_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeOpenALBackend(int loopbackRate) {
  auto b = std::make_unique<OpenALBackend>();
  if (!b->open(loopbackRate)) return nullptr;
  return b;
}

}  // namespace sl
