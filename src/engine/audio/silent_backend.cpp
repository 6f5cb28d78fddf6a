// A backend that plays nothing but keeps each voice's clock, so gameplay that waits for a
// sound to end behaves the same with no sound card.
#include <cmath>
#include <map>

#include "engine/audio/audio.h"
#include "engine/audio/audio_backend.h"

namespace sl {
namespace {

class SilentBackend : public AudioBackend {
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    bool playing = false, paused = false, loop = false;
    float pitch = 1;
    double pos = 0;
  };

 public:
  // Counts from 1, because 0 would mean a failed upload. Voice handles below follow the same rule.
  std::uint32_t upload(const AudioClip&) override { return ++nextBuffer_; }
  void releaseBuffer(std::uint32_t) override {}
  std::uint32_t createVoice() override {
    voices_[++nextVoice_] = Voice{};
    return nextVoice_;
  }
  void destroyVoice(std::uint32_t v) override { voices_.erase(v); }
  void setClip(std::uint32_t v, const std::shared_ptr<AudioClip>& clip) override {
    // Loop and pitch belong to the voice and survive a clip change; position, playing and paused
    // start afresh.
    if (auto* x = find(v)) *x = Voice{clip, false, false, x->loop, x->pitch, 0};
  }
  void play(std::uint32_t v) override {
    if (auto* x = find(v)) {
      // Only a paused voice resumes where it was; playing one that already runs starts it over.
      if (!x->paused) x->pos = 0;
      x->paused = false;
      // With no clip, or one of zero length, the voice never counts as playing, so nobody waits
      // for its end.
      x->playing = x->clip && x->clip->duration() > 0;
    }
  }
  void stop(std::uint32_t v) override {
    if (auto* x = find(v)) x->playing = x->paused = false, x->pos = 0;
  }
  void pause(std::uint32_t v) override {
    // Pausing a stopped voice changes nothing, so the next play still begins at 0.
    if (auto* x = find(v); x && x->playing) x->playing = false, x->paused = true;
  }
  bool playing(std::uint32_t v) const override {
    auto it = voices_.find(v);
    return it != voices_.end() && it->second.playing;
  }
  float offsetSeconds(std::uint32_t v) const override {
    auto it = voices_.find(v);
    return it == voices_.end() ? 0.0f : static_cast<float>(it->second.pos);
  }
  void setParams(std::uint32_t v, float, float pitch, bool loop) override {
    if (auto* x = find(v)) x->pitch = pitch, x->loop = loop;
  }
  void setListenerGain(float) override {}
  void advance(double dt) override {
    for (auto& [id, v] : voices_) {
      if (!v.playing || !v.clip) continue;
      double len = v.clip->duration();
      // Pitch scales the clock: 0.5 s at pitch 2 moves 1 s into the clip. Zero or negative pitch
      // holds the position.
      v.pos += dt * (v.pitch > 0 ? v.pitch : 0);
      // For a 2 s clip at 1.9 s, a step of 0.25 s reaches 2.15 s: a looping voice goes on from
      // 0.15 s, any other stops and returns to 0.
      if (v.pos >= len) {
        if (v.loop && len > 0) {
          v.pos = std::fmod(v.pos, len);
        } else {
          v.playing = false;
          v.pos = 0;
        }
      }
    }
  }

 private:
  Voice* find(std::uint32_t v) {
    auto it = voices_.find(v);
    return it == voices_.end() ? nullptr : &it->second;
  }
  std::map<std::uint32_t, Voice> voices_;
  std::uint32_t nextVoice_ = 0, nextBuffer_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace sl
