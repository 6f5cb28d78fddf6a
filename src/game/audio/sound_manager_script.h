#pragma once
// The game's one audio owner: music, effects, result jingles and ambience on five child
// channels, and the master and music volume sliders of the settings dialog. The first
// instance lives for the process; copies made when its scene loads again remove themselves.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class AudioSource;
class Engine;
class Slider;
}  // namespace sl

namespace sl::game {

class SoundManager_Script : public Component {
 public:
  static inline Ref<SoundManager_Script> _instance;
  static SoundManager_Script* get() { return _instance.get(); }

  // Children by position.
  enum Channel { kMusic = 0, kUnused = 1, kEffects = 2, kResult = 3, kAmbience = 4 };
  static constexpr float kMusicStartVolume = 0.08f;

  Ref<Slider> volumeSilder;
  Ref<Slider> musicSilder;
  AssetRef mmSound, gpSound, gpSound_2, buttonClick, levelFail, levelComplete, dingSound, engineSound, slidingsound,
      countdown, deathsound, rainSound, cashCollectSound, characterSound, startEngine, startRace;

  // Music and result channels.
  void playMusic_Sound(const AssetRef& clip);
  void gp_Sound_Stop();
  void gp_Sound_Resume();
  void levelFail_Or_CompleteSound(const AssetRef& clip);
  void Stop_levelFail_Or_CompleteSound();
  void playRainMusic_Sound();

  // Effects channel: one effect at a time.
  void buttonClickSound();
  void dingSoundEffect();
  void EngineSoundEffect();
  void CountDownEffect();
  void DeathSoundEffect();
  void slidingClickSound();
  void cashAddupSound();
  void CharacterSelectSound();
  void CharacterSelectSoundStop();
  void StartEngineSound();
  void RaceStartSoundEffect();

  // Volumes.
  void changeVolume();
  void changeMusic_Vol();
  void set_AudioListinerVolume(float v);
  void set_AudioListinerMusic(float v);
  // The player's stored volumes: the master volume on the listener (every way out of a pause
  // or a level comes back to it, never to full), and the music slider's share.
  static float savedMasterVolume(Engine& engine);
  static float savedMusicVolume(Engine& engine);
  static void restorePlayerVolume(Engine& engine);

  // The channel at a child position, or nullptr when the scene gives none there.
  AudioSource* channel(int index) const;

  // Gameplay scenes call this before loading another scene: the object must be a root to
  // outlive the load.
  void moveToSceneRoot();

  void onCreate() override;
  void onDestroy() override;

 private:
  void playEffect(const AssetRef& clip);
};

}  // namespace sl::game
