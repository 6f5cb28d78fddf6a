#pragma once
// Sound: clips loaded from assets/, sources on scene objects, one listener. Plays through
// OpenAL Soft; with no audio device (or headless) the same calls run on a silent backend
// that keeps time, so is-playing and its end behave as they would with sound.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/subsystem.h"
#include "engine/scene/field_types.h"

namespace sl {

class Engine;
class AudioBackend;

// Decoded PCM, 16-bit signed, interleaved.
struct AudioClip {
  std::string path;  // relative to assets/
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;
  double duration() const {
    return sampleRate > 0 && channels > 0 ? double(samples.size()) / channels / sampleRate : 0.0;
  }
  std::uint32_t backendBuffer = 0;  // the backend's handle for the uploaded samples
};

// Decodes a WAV or Ogg Vorbis file; nullptr (and an error line) when it cannot.
std::shared_ptr<AudioClip> decodeAudioFile(const std::string& fullPath);

// Gain for a source at a distance with linear roll-off: 1 up to minDistance, 0 from
// maxDistance, linear between.
float linearRolloff(float distance, float minDistance, float maxDistance);

class AudioSource;
class AudioListener;

class AudioSystem : public Subsystem {
 public:
  enum class Backend { Auto, OpenAL, Silent, Loopback };
  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;

  // Chooses the backend before the first sound; Auto: silent when headless or with no device.
  // Loopback renders into memory at the given rate (tests: renderLoopback).
  void selectBackend(Backend b, int loopbackRate = 44100);
  Backend backend() const { return active_; }
  bool silent() const { return active_ == Backend::Silent; }

  // Loads (once) a clip by path relative to assets/; nullptr when it cannot be read.
  std::shared_ptr<AudioClip> clip(const std::string& relativePath);

  // The global listener volume, 0..1.
  void setListenerVolume(float v);
  float listenerVolume() const { return listenerVolume_; }

  // Loopback only: renders frames of stereo float samples (interleaved L, R).
  std::vector<float> renderLoopback(int frames);

  // Sources register themselves while they exist; only enabled ones are synced each frame.
  void addSource(AudioSource* s);
  void removeSource(AudioSource* s);
  void setSourceLive(AudioSource* s, bool live);
  std::size_t sourceCount() const { return sources_.size(); }
  std::size_t liveSourceCount() const { return live_.size(); }

  // Listeners register themselves from creation to destruction, so finding the one that hears
  // is a look at a short list rather than a walk over every object of the scene.
  void addListener(AudioListener* l);
  void removeListener(AudioListener* l);
  // The first made of the listeners on active objects; nullptr when there is none.
  AudioListener* activeListener() const;

  void frameStep() override;  // updates positions, gains and the silent clock

  AudioBackend& backendImpl();

 private:
  void syncLive();
  Engine& engine_;
  Backend requested_ = Backend::Auto;
  Backend active_ = Backend::Silent;
  int loopbackRate_ = 44100;
  std::unique_ptr<AudioBackend> impl_;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::vector<AudioSource*> sources_;      // all created: voices are theirs to give back
  std::vector<AudioSource*> live_;         // enabled on an active object: synced every frame
  std::vector<AudioListener*> listeners_;  // in the order they were made
  float listenerVolume_ = 1;
};

// A sound emitter on an object.
class AudioSource : public Component {
 public:
  AssetRef clip;
  bool loop = false;
  float volume = 1;
  float pitch = 1;
  bool playOnAwake = false;
  bool spatial = false;     // false: heard at full volume wherever it is
  float minDistance = 1;    // spatial: full volume up to here
  float maxDistance = 500;  // spatial: silent from here

  void play();
  void stop();
  void pause();
  bool isPlaying() const;
  // Sets the clip; a playing source stops (as a clip change does).
  void setClip(const AssetRef& c);
  // Plays a clip once over whatever this source plays, at a volume factor.
  void playOneShot(const AssetRef& c, float volumeScale = 1);
  // Seconds into the clip.
  float time() const;
  // The gain the backend is given: volume x roll-off (listener volume applies on top).
  float effectiveGain() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  void sync(const Vec3& listener);
  float gainAt(const Vec3& listener) const;
  std::uint32_t voice_ = 0;  // backend voice; 0 none
  std::vector<std::uint32_t> oneShots_;
  std::string loadedPath_;
  std::shared_ptr<AudioClip> loaded_;
  bool registered_ = false;
  bool enabled_ = false;
};

// Where sounds are heard from; the first made of those on active objects wins (none: the
// origin).
class AudioListener : public Component {
 public:
  void onCreate() override;
  void onDestroy() override;
};

}  // namespace sl
