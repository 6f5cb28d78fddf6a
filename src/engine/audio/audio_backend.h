#pragma once
// The audio system's device layer (private to src/engine/audio). Voices are positionless:
// the system computes distance roll-off itself and hands each voice one gain.
#include <cstdint>
#include <memory>
#include <vector>

namespace sl {

struct AudioClip;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::uint32_t upload(const AudioClip& clip) = 0;  // 0: failed
  virtual void releaseBuffer(std::uint32_t buffer) = 0;
  virtual std::uint32_t createVoice() = 0;  // 0: none available
  virtual void destroyVoice(std::uint32_t voice) = 0;
  // Sets what a voice plays; stops it.
  virtual void setClip(std::uint32_t voice, const std::shared_ptr<AudioClip>& clip) = 0;
  virtual void play(std::uint32_t voice) = 0;  // from the start unless paused
  virtual void stop(std::uint32_t voice) = 0;
  virtual void pause(std::uint32_t voice) = 0;
  virtual bool playing(std::uint32_t voice) const = 0;
  virtual float offsetSeconds(std::uint32_t voice) const = 0;
  virtual void setParams(std::uint32_t voice, float gain, float pitch, bool loop) = 0;
  virtual void setListenerGain(float gain) = 0;
  // Silent backend: advance the clock by real seconds.
  virtual void advance(double /*realSeconds*/) {}
  // Loopback backend: render interleaved stereo floats.
  virtual std::vector<float> render(int /*frames*/) { return {}; }
};

// The sources the OpenAL context is asked for: the game sounds a handful at once (a bike's
// engine, the opponent's, a crash, a checkpoint, the menu's clicks). A library that honours the
// request makes only these voices; OpenAL Soft 1.19 (Debian 12's) still makes at least 256.
inline constexpr int kMonoVoices = 32;
inline constexpr int kStereoVoices = 4;

std::unique_ptr<AudioBackend> makeSilentBackend();
// nullptr when no device opens. loopbackRate > 0 opens the loopback device at that rate.
std::unique_ptr<AudioBackend> makeOpenALBackend(int loopbackRate);

}  // namespace sl
