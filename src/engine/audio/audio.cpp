/*
 * Decodes sound files to 16-bit samples, caches them by path and plays them through a backend
 * built on first need. Sources hold voice numbers, where zero means none: one lasting voice for
 * play and one for each one-shot. The system keeps raw pointers in two lists, one of created
 * sources and one of live sources that are synced each frame. A frame step advances the backend,
 * syncs the live sources, and then drops disabled ones with no one-shots left. Components add
 * themselves on creation and must remove themselves on destruction, or the lists would dangle.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace sl {

namespace {
// Only s is lowered, so the suffix must be given in lower case. The length test keeps the index
// from wrapping, and the cast is needed because tolower is undefined for negative char values.
bool endsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  return true;
}

std::shared_ptr<AudioClip> decodeWav(const std::string& path) {
  SDL_AudioSpec fmt;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &fmt, &buf, &len)) {
    log::error("Cannot read sound " + path + ": " + SDL_GetError());
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = fmt.freq;
  // Mono stays mono and anything wider becomes stereo in the converter. The file's own rate is
  // passed as both source and target, so nothing is resampled here.
  clip->channels = fmt.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, fmt.format, fmt.channels, fmt.freq, AUDIO_S16SYS, static_cast<Uint8>(clip->channels),
                        fmt.freq) < 0) {
    log::error("Cannot convert sound " + path + ": " + SDL_GetError());
    SDL_FreeWAV(buf);
    return nullptr;
  }
  // SDL converts in place, and len_mult tells how far the data may grow on the way: with a
  // multiplier of 2, 1000 bytes get a buffer of 2016.
  std::vector<Uint8> work(static_cast<std::size_t>(len) * static_cast<std::size_t>(cvt.len_mult) + 16);
  std::memcpy(work.data(), buf, len);
  SDL_FreeWAV(buf);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(len);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    log::error("Cannot convert sound " + path + ": " + SDL_GetError());
    return nullptr;
  }
  // len_cvt is the size after conversion. When none was needed, the loaded bytes are already the
  // samples.
  std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : len;
  clip->samples.resize(bytes / 2);
  std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * 2);
  return clip;
}

std::shared_ptr<AudioClip> decodeOgg(const std::string& path) {
  int channels = 0, rate = 0;
  short* out = nullptr;
  // The result counts samples per channel, not in total. The buffer comes from malloc inside
  // stb_vorbis, so it is released with std::free, which also accepts the null of a failed decode.
  int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &out);
  if (frames < 0 || !out || channels <= 0) {
    log::error("Cannot read sound " + path + ": not an Ogg Vorbis file");
    std::free(out);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = rate;
  clip->channels = channels >= 2 ? 2 : 1;
  clip->samples.resize(static_cast<std::size_t>(frames) * clip->channels);
  // Input is stepped by the file's channel count and output by the clip's, so channels past the
  // second are dropped, not mixed. In a 6-channel file, frame 10 is read from indices 60 and 61
  // and written to 20 and 21.
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < clip->channels; ++c)
      clip->samples[static_cast<std::size_t>(f) * clip->channels + c] = out[static_cast<std::size_t>(f) * channels + c];
  std::free(out);
  return clip;
}
}  // namespace

// The extension alone picks the decoder: "Hit.OGG" goes to Vorbis, and every other name to the WAV
// reader.
std::shared_ptr<AudioClip> decodeAudioFile(const std::string& fullPath) {
  if (endsWithNoCase(fullPath, ".ogg")) return decodeOgg(fullPath);
  return decodeWav(fullPath);
}

// Full gain up to minDistance, then a straight line down to zero at maxDistance. With 2 and 10, a
// distance of 4 gives 1 - 2/8 = 0.75.
float linearRolloff(float distance, float minDistance, float maxDistance) {
  if (distance <= minDistance) return 1.0f;
  // The second test keeps a zero or negative span out of the division; such a source is at full
  // gain within minDistance and silent beyond it.
  if (distance >= maxDistance || maxDistance <= minDistance) return 0.0f;
  return 1.0f - (distance - minDistance) / (maxDistance - minDistance);
}

// --- AudioSystem ---

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {}

// Sources still registered may outlive the system, so their voice numbers are cleared. No voice is
// destroyed singly, as the whole backend goes next.
AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) s->voice_ = 0, s->oneShots_.clear();
  impl_.reset();
}

// Tears down the current backend; the next backendImpl call builds the requested one. Voices must
// be destroyed while their backend exists, and the sources forget their loaded clip so that the
// next play fetches it again and sets it on a new voice.
void AudioSystem::selectBackend(Backend b, int loopbackRate) {
  if (impl_) {
    for (AudioSource* s : sources_) {
      if (s->voice_) impl_->destroyVoice(s->voice_);
      for (auto v : s->oneShots_) impl_->destroyVoice(v);
      s->voice_ = 0;
      s->oneShots_.clear();
      s->loadedPath_.clear();
      s->loaded_.reset();
    }
    impl_.reset();
  }
  clips_.clear();  // uploaded buffers belong to the old backend
  requested_ = b;
  loopbackRate_ = loopbackRate;
}

namespace {
// Whether a sound output could exist at all: asking OpenAL with none fills the terminal with
// driver complaints, so machines without sound hardware or a sound server go silent at once.
bool mayHaveAudioOutput() {
  namespace fs = std::filesystem;
  // PULSE_SERVER may name a server on another machine, which the local checks below would not
  // find.
  if (std::getenv("ALSOFT_DRIVERS") || std::getenv("PULSE_SERVER")) return true;
  std::error_code ec;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"))
    if (fs::exists(fs::path(run) / "pulse" / "native", ec) || fs::exists(fs::path(run) / "pipewire-0", ec)) return true;
  // With an error_code, a missing /dev/snd gives an empty loop instead of an exception.
  for (const auto& e : fs::directory_iterator("/dev/snd", ec))
    if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
  return false;
}
}  // namespace

// Builds the backend on the first call and keeps it until selectBackend drops it. Auto means
// Silent when headless or when no output seems possible, otherwise OpenAL. If OpenAL cannot be
// made, the silent backend steps in, so callers make no null check.
AudioBackend& AudioSystem::backendImpl() {
  if (impl_) return *impl_;
  Backend want = requested_;
  if (want == Backend::Auto)
    want = engine_.options().headless || !mayHaveAudioOutput() ? Backend::Silent : Backend::OpenAL;
  if (want == Backend::Silent && requested_ == Backend::Auto && !engine_.options().headless)
    log::info("No audio device: sounds play silently");
  if (want == Backend::OpenAL || want == Backend::Loopback) {
    impl_ = makeOpenALBackend(want == Backend::Loopback ? loopbackRate_ : 0);
    if (!impl_) log::info("No audio device: sounds play silently");
  }
  if (impl_) {
    active_ = want;
  } else {
    impl_ = makeSilentBackend();
    active_ = Backend::Silent;
  }
  // The volume may have been set before a backend existed, when setListenerVolume could only store
  // it.
  impl_->setListenerGain(listenerVolume_);
  return *impl_;
}

std::shared_ptr<AudioClip> AudioSystem::clip(const std::string& relativePath) {
  if (relativePath.empty()) return nullptr;
  auto it = clips_.find(relativePath);
  // The entry may be a remembered null, so a file that failed is not tried again until
  // selectBackend clears the cache.
  if (it != clips_.end()) return it->second;
  auto c = decodeAudioFile(engine_.assetPath(relativePath));
  if (c) {
    c->path = relativePath;
    c->backendBuffer = backendImpl().upload(*c);
  }
  clips_[relativePath] = c;  // failures are remembered too: one error line per file
  return c;
}

void AudioSystem::setListenerVolume(float v) {
  listenerVolume_ = std::clamp(v, 0.0f, 1.0f);
  if (impl_) impl_->setListenerGain(listenerVolume_);
}

void AudioSystem::addListener(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void AudioSystem::removeListener(AudioListener* l) { std::erase(listeners_, l); }

// The earliest added listener on an active object wins; if that object is deactivated, the next
// one in the list takes over.
AudioListener* AudioSystem::activeListener() const {
  for (AudioListener* l : listeners_)
    if (!l->destroyed() && !l->object().destroyed() && l->object().activeInHierarchy()) return l;
  return nullptr;
}

namespace {
Vec3 listenerPosition(Engine& e) {
  if (auto* sys = e.findSystem<AudioSystem>())
    if (AudioListener* l = sys->activeListener()) return l->transform().position();
  return {0, 0, 0};
}
}  // namespace

std::vector<float> AudioSystem::renderLoopback(int frames) {
  // Brings gains and pitches up to date first, so changes made since the last frame are in the
  // rendered samples.
  syncLive();
  return backendImpl().render(frames);
}

void AudioSystem::addSource(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::removeSource(AudioSource* s) {
  std::erase(sources_, s);
  std::erase(live_, s);
}

// Repeated calls change nothing, so onEnable may run while the source is still live because of its
// one-shots.
void AudioSystem::setSourceLive(AudioSource* s, bool live) {
  auto it = std::find(live_.begin(), live_.end(), s);
  if (live && it == live_.end())
    live_.push_back(s);
  else if (!live && it != live_.end())
    live_.erase(it);
}

void AudioSystem::syncLive() {
  // Found at most once a frame, and only for a spatial source that sounds: it walks every object.
  bool found = false;
  Vec3 listener;
  for (AudioSource* s : live_) {
    // sync uses the position only for the lasting voice of a spatial source, so the others can be
    // handed whatever listener holds.
    if (s->spatial && s->voice_ && !found) {
      listener = listenerPosition(engine_);
      found = true;
    }
    s->sync(listener);
  }
}

void AudioSystem::frameStep() {
  // Without a backend no voice exists, so there is nothing to advance, and this does not create
  // one.
  if (!impl_) return;
  impl_->advance(engine_.time().realDeltaTime);
  syncLive();
  // Must follow syncLive, which empties oneShots_ as sounds end. Erasing here also leaves the list
  // unchanged while syncLive walks it.
  std::erase_if(live_, [](const AudioSource* s) { return !s->enabled_ && s->oneShots_.empty(); });
}

// --- AudioSource ---

void AudioSource::onCreate() {
  engine().system<AudioSystem>().addSource(this);
  registered_ = true;
}

void AudioSource::onEnable() {
  enabled_ = true;
  engine().system<AudioSystem>().setSourceLive(this, true);
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  auto* sys = engine().findSystem<AudioSystem>();
  if (!sys) return;
  // Stopped but not destroyed: the voice and its clip are kept for the next play.
  if (voice_) sys->backendImpl().stop(voice_);
  enabled_ = false;
  // Its one-shots play on: the source stays synced until they end and their voices are freed.
  if (oneShots_.empty()) sys->setSourceLive(this, false);
}

void AudioSource::onDestroy() {
  if (auto* sys = engine().findSystem<AudioSystem>()) {
    if (voice_) sys->backendImpl().destroyVoice(voice_);
    // Unlike onDisable, this ends the one-shots too, since no source would be left to free their
    // voices.
    for (auto v : oneShots_) sys->backendImpl().destroyVoice(v);
    sys->removeSource(this);
  }
  voice_ = 0;
  oneShots_.clear();
}

// --- AudioListener ---

void AudioListener::onCreate() { engine().system<AudioSystem>().addListener(this); }

void AudioListener::onDestroy() {
  if (auto* sys = engine().findSystem<AudioSystem>()) sys->removeListener(this);
}

float AudioSource::effectiveGain() const { return gainAt(spatial ? listenerPosition(engine()) : Vec3{}); }

// The listener is a parameter so that syncLive can share one lookup among sources. Negative volume
// counts as 0; a volume of 0.8 halfway between the two distances gives 0.4.
float AudioSource::gainAt(const Vec3& listener) const {
  float g = std::max(0.0f, volume);
  if (spatial) g *= linearRolloff((transform().position() - listener).length(), minDistance, maxDistance);
  return g;
}

void AudioSource::sync(const Vec3& listener) {
  auto* sys = engine().findSystem<AudioSystem>();
  if (!sys) return;
  AudioBackend& b = sys->backendImpl();
  // Sent on each sync, so field changes are heard without another play. One-shots keep the values
  // they started with.
  if (voice_) b.setParams(voice_, gainAt(listener), pitch, loop);
  // One-shots end on their own; drop their voices then.
  std::erase_if(oneShots_, [&](std::uint32_t v) {
    if (b.playing(v)) return false;
    b.destroyVoice(v);
    return true;
  });
}

void AudioSource::play() {
  if (!registered_) return;  // not created yet (inactive object)
  auto& sys = engine().system<AudioSystem>();
  AudioBackend& b = sys.backendImpl();
  if (!voice_) voice_ = b.createVoice();
  if (!voice_) return;
  // Fetches the clip only when the path changed or none is held. After a failure loaded_ stays
  // null, so the next play asks again and gets the remembered null.
  if (loadedPath_ != clip.path || !loaded_) {
    loaded_ = sys.clip(clip.path);
    loadedPath_ = clip.path;
    b.setClip(voice_, loaded_);
  }
  if (!loaded_) return;
  b.setParams(voice_, effectiveGain(), pitch, loop);
  b.stop(voice_);
  b.play(voice_);
}

void AudioSource::stop() {
  if (auto* sys = engine().findSystem<AudioSystem>(); sys && voice_) sys->backendImpl().stop(voice_);
}

void AudioSource::pause() {
  if (auto* sys = engine().findSystem<AudioSystem>(); sys && voice_) sys->backendImpl().pause(voice_);
}

bool AudioSource::isPlaying() const {
  auto* sys = engine().findSystem<AudioSystem>();
  return sys && voice_ && sys->backendImpl().playing(voice_);
}

float AudioSource::time() const {
  auto* sys = engine().findSystem<AudioSystem>();
  return sys && voice_ ? sys->backendImpl().offsetSeconds(voice_) : 0.0f;
}

// Setting the same path leaves a sounding clip alone. A new one is only stored here; the next play
// notices that loadedPath_ differs and loads it.
void AudioSource::setClip(const AssetRef& c) {
  if (c.path == clip.path) return;
  stop();
  clip = c;
}

// Each call gets its own voice, so one-shots can overlap each other and the main clip. The data is
// fetched before the voice is made, so a missing file leaves no voice behind.
void AudioSource::playOneShot(const AssetRef& c, float volumeScale) {
  if (!registered_) return;
  auto& sys = engine().system<AudioSystem>();
  auto data = sys.clip(c.path);
  if (!data) return;
  AudioBackend& b = sys.backendImpl();
  std::uint32_t v = b.createVoice();
  if (!v) return;
  b.setClip(v, data);
  // Looping is forced off because sync frees the voice only once it has stopped playing.
  b.setParams(v, effectiveGain() * std::max(0.0f, volumeScale), pitch, false);
  b.play(v);
  oneShots_.push_back(v);
}

SL_REGISTER_COMPONENT(AudioSource) {
  reg.field("clip", &AudioSource::clip);
  reg.field("loop", &AudioSource::loop);
  reg.field("volume", &AudioSource::volume);
  reg.field("pitch", &AudioSource::pitch);
  reg.field("playOnAwake", &AudioSource::playOnAwake);
  reg.field("spatial", &AudioSource::spatial);
  reg.field("minDistance", &AudioSource::minDistance);
  reg.field("maxDistance", &AudioSource::maxDistance);
  reg.op("play", &AudioSource::play);
  reg.op("stop", &AudioSource::stop);
  reg.op("pause", &AudioSource::pause);
}

// No fields are needed: only the listener's object state and transform are read.
SL_REGISTER_COMPONENT(AudioListener) {}

}  // namespace sl
