/*
 * Plays the game's sounds through AudioSources on child objects, and carries volume changes
 * between the sliders, the audio system and the settings store. Each call looks its channel up by
 * child position and does nothing to a channel that is absent. One instance is shared through
 * _instance, which onCreate claims and onDestroy gives up. Slider changes are applied at once and
 * saved, and the saved levels are read back when the first instance is created and when music
 * starts.
 */
#include "game/audio/sound_manager_script.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"

namespace sl::game {

// The first instance to get here claims _instance and applies the saved master volume; a later
// copy finds it taken and destroys its own object.
void SoundManager_Script::onCreate() {
  if (!_instance) {
    _instance = refAs<SoundManager_Script>();
    restorePlayerVolume(engine());  // a start straight into a level hears the player's volume too
  } else if (_instance.get() != this) {
    object().destroy();
  }
  object().keepAcrossLoads();
}

namespace {
float stored(Engine& e, const char* key) {
  const float v = e.settings().getFloat(key, 1.0f);
  return v >= 0 && v <= 1 ? v : (v > 1 ? 1.0f : 0.0f);  // NaN and anything below 0 read as silent
}
}  // namespace

float SoundManager_Script::savedMasterVolume(Engine& e) { return stored(e, "savedVolume"); }
float SoundManager_Script::savedMusicVolume(Engine& e) { return stored(e, "savedMusicVolume"); }

// Static, so the listener can be reset to the player's level even when no sound manager exists.
void SoundManager_Script::restorePlayerVolume(Engine& e) {
  e.system<AudioSystem>().setListenerVolume(savedMasterVolume(e));
}

// A copy that removes itself also comes through here, and must not clear the reference to the
// instance that stays.
void SoundManager_Script::onDestroy() {
  if (_instance.get() == this) _instance.reset();
}

// The parent is dropped first because the object has to be a root when it is kept; the call in
// onCreate may have come while it still had one.
void SoundManager_Script::moveToSceneRoot() {
  object().transform().setParent(nullptr);
  object().keepAcrossLoads();
}

// The order of the children in the scene is part of the contract: moving one sends its sounds to
// another source. The result is nullptr both for a missing child and for a child without an
// AudioSource, so callers test it before use.
AudioSource* SoundManager_Script::channel(int index) const {
  Object* child = object().transform().child(static_cast<std::size_t>(index));
  return child ? child->getComponent<AudioSource>() : nullptr;
}

// --- music and result ---

void SoundManager_Script::playMusic_Sound(const AssetRef& clip) {
  AudioSource* music = channel(kMusic);
  if (!music) return;
  // The clip is set before play() so that the new music is what starts. With the saved music
  // volume at 0.5, the level set below is 0.08 * 0.5 = 0.04.
  music->setClip(clip);
  music->play();
  // The music's own level, scaled by the player's music slider: at 0 the music is silent.
  music->volume = kMusicStartVolume * savedMusicVolume(engine());
}

// Leaves the clip in place, so gp_Sound_Resume can play it again without being told which one it
// was.
void SoundManager_Script::gp_Sound_Stop() {
  if (AudioSource* music = channel(kMusic)) music->stop();
}

void SoundManager_Script::gp_Sound_Resume() {
  if (AudioSource* music = channel(kMusic)) music->play();  // from the start of the clip
}

void SoundManager_Script::levelFail_Or_CompleteSound(const AssetRef& clip) {
  // The result sound has its own source, so starting it replaces neither the music's clip nor the
  // current effect. The caller chooses the clip.
  if (AudioSource* result = channel(kResult)) {
    result->setClip(clip);
    result->play();
  }
}

void SoundManager_Script::Stop_levelFail_Or_CompleteSound() {
  if (AudioSource* result = channel(kResult)) result->stop();
}

void SoundManager_Script::playRainMusic_Sound() {
  if (AudioSource* ambience = channel(kAmbience)) {
    ambience->setClip(rainSound);
    ambience->volume = 1;
  }
}

// --- effects ---

void SoundManager_Script::playEffect(const AssetRef& clip) {
  // The effects share this one source, so a button click during the countdown takes the channel
  // over from it.
  if (AudioSource* fx = channel(kEffects)) {
    fx->setClip(clip);
    fx->play();
  }
}

// These wrappers take no argument, which lets scene events call them as ops; the clip comes from
// the field assigned in the scene.
void SoundManager_Script::buttonClickSound() { playEffect(buttonClick); }
void SoundManager_Script::dingSoundEffect() { playEffect(dingSound); }
void SoundManager_Script::EngineSoundEffect() { playEffect(engineSound); }
void SoundManager_Script::CountDownEffect() { playEffect(countdown); }
void SoundManager_Script::DeathSoundEffect() { playEffect(deathsound); }
void SoundManager_Script::slidingClickSound() { playEffect(slidingsound); }
void SoundManager_Script::cashAddupSound() { playEffect(cashCollectSound); }
void SoundManager_Script::CharacterSelectSound() { playEffect(characterSound); }
void SoundManager_Script::StartEngineSound() { playEffect(startEngine); }

// Stops the shared effects channel, so another effect started since the character sound is stopped
// as well.
void SoundManager_Script::CharacterSelectSoundStop() {
  if (AudioSource* fx = channel(kEffects)) {
    fx->setClip(characterSound);
    fx->stop();
  }
}

// The log line is written even when there is no effects channel to play on.
void SoundManager_Script::RaceStartSoundEffect() {
  playEffect(startRace);
  log::info("race start");
}

// --- volumes ---

void SoundManager_Script::changeVolume() {
  // With no slider to read, the listener and the saved volume both stay as they are.
  Slider* s = volumeSilder.get();
  if (!s) return;
  float v = s->value();
  engine().system<AudioSystem>().setListenerVolume(v);
  // Must be the same key that savedMasterVolume reads, or the player's choice is lost at the next
  // restore.
  engine().settings().setFloat("savedVolume", v);
}

// The value is saved even when the music channel is missing, and playMusic_Sound picks it up the
// next time it starts a clip.
void SoundManager_Script::changeMusic_Vol() {
  Slider* s = musicSilder.get();
  if (!s) return;
  float v = s->value();
  if (AudioSource* music = channel(kMusic)) music->volume = v;
  engine().settings().setFloat("savedMusicVolume", v);
}

// Does not write the setting itself. Moving the slider raises its onValueChanged, so a scene that
// binds that event to changeVolume saves the value too. A slider already at v raises nothing.
void SoundManager_Script::set_AudioListinerVolume(float v) {
  engine().system<AudioSystem>().setListenerVolume(v);
  if (Slider* s = volumeSilder.get()) s->setValue(v);
}

// The music counterpart: it sets the source directly, then moves the slider if there is one.
// Without a slider the level is not saved here.
void SoundManager_Script::set_AudioListinerMusic(float v) {
  if (AudioSource* music = channel(kMusic)) music->volume = v;
  if (Slider* s = musicSilder.get()) s->setValue(v);
}

// Scene data reaches fields and ops by these strings, so a member renamed in code should keep its
// string. playMusic_Sound and levelFail_Or_CompleteSound take a clip and are not registered as
// ops; they are called from code.
SL_REGISTER_COMPONENT(SoundManager_Script) {
  reg.field("volumeSilder", &SoundManager_Script::volumeSilder)
      .field("musicSilder", &SoundManager_Script::musicSilder)
      .field("mmSound", &SoundManager_Script::mmSound)
      .field("gpSound", &SoundManager_Script::gpSound)
      .field("gpSound_2", &SoundManager_Script::gpSound_2)
      .field("buttonClick", &SoundManager_Script::buttonClick)
      .field("levelFail", &SoundManager_Script::levelFail)
      .field("levelComplete", &SoundManager_Script::levelComplete)
      .field("dingSound", &SoundManager_Script::dingSound)
      .field("engineSound", &SoundManager_Script::engineSound)
      .field("slidingsound", &SoundManager_Script::slidingsound)
      .field("countdown", &SoundManager_Script::countdown)
      .field("deathsound", &SoundManager_Script::deathsound)
      .field("rainSound", &SoundManager_Script::rainSound)
      .field("cashCollectSound", &SoundManager_Script::cashCollectSound)
      .field("characterSound", &SoundManager_Script::characterSound)
      .field("startEngine", &SoundManager_Script::startEngine)
      .field("startRace", &SoundManager_Script::startRace)
      .op("gp_Sound_Stop", &SoundManager_Script::gp_Sound_Stop)
      .op("gp_Sound_Resume", &SoundManager_Script::gp_Sound_Resume)
      .op("Stop_levelFail_Or_CompleteSound", &SoundManager_Script::Stop_levelFail_Or_CompleteSound)
      .op("playRainMusic_Sound", &SoundManager_Script::playRainMusic_Sound)
      .op("buttonClickSound", &SoundManager_Script::buttonClickSound)
      .op("dingSoundEffect", &SoundManager_Script::dingSoundEffect)
      .op("EngineSoundEffect", &SoundManager_Script::EngineSoundEffect)
      .op("CountDownEffect", &SoundManager_Script::CountDownEffect)
      .op("DeathSoundEffect", &SoundManager_Script::DeathSoundEffect)
      .op("slidingClickSound", &SoundManager_Script::slidingClickSound)
      .op("cashAddupSound", &SoundManager_Script::cashAddupSound)
      .op("CharacterSelectSound", &SoundManager_Script::CharacterSelectSound)
      .op("CharacterSelectSoundStop", &SoundManager_Script::CharacterSelectSoundStop)
      .op("StartEngineSound", &SoundManager_Script::StartEngineSound)
      .op("RaceStartSoundEffect", &SoundManager_Script::RaceStartSoundEffect)
      .op("changeVolume", &SoundManager_Script::changeVolume)
      .op("changeMusic_Vol", &SoundManager_Script::changeMusic_Vol)
      .op("set_AudioListinerVolume", &SoundManager_Script::set_AudioListinerVolume)
      .op("set_AudioListinerMusic", &SoundManager_Script::set_AudioListinerMusic);
}

}  // namespace sl::game
