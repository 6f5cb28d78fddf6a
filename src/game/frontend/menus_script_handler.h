#pragma once
// The main menu's controller: its screens, the stored choices (mode, difficulty, world, level),
// the level strip with its locks, the race-mode lock, the rewarded level grant, the XP labels,
// the back key, the loading screen, and the side dialogs (quality, volumes, rate us, exit,
// links, the camera comfort switches). It shares its object with the garage controller
// (registered as "VehicleSelection"); the two hand the screen over by enabling each other.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/garage/garage_host.h"

namespace sl {
class Slider;
class Text;
class Button;
}  // namespace sl

namespace sl::game {

class Menus_Script_Handler : public Component, public GarageHost {
 public:
  static inline Ref<Menus_Script_Handler> msh;

  // Seconds of scaled time the loading bar needs from 0 to full.
  static constexpr float kLoadRate = 0.05f;
  static constexpr float kStripStep = -300.0f;
  static constexpr int kXpGrant = 2000;

  bool leveload = true;
  Ref<Object> loadingScreenObject;
  Ref<Object> main_menu_screen;
  Ref<Object> level_selection;
  Ref<Object> DifficultiScreen;
  Ref<Object> worldScreen;
  Ref<Object> modeScreen;
  Ref<Object> rewardedAdsButton;
  std::vector<Ref<Object>> level;
  Ref<Object> levelParent;
  int playerPrefUnlockValue = 0;
  bool inLevelSelection = false;
  Ref<Slider> LOADINGSLIDER;
  float ScrolViewInitPosX = 0;
  Ref<Object> vehicleSelection;
  Ref<Object> garage;
  Ref<Object> exit;
  Ref<Text> XPText;
  Ref<Text> XPText_garage;
  int xp = 0;
  Ref<Object> multiplayerCardLock;
  Ref<Object> modeunlockDilague;
  // The single-player race levels: their screen and the parent of their buttons (each
  // button's first child its lock). Race wins open levels through the same unlock count.
  Ref<Object> raceLevelScreen;
  Ref<Object> raceLevelParent;
  std::vector<Ref<Object>> raceLevel;

  // Side dialogs.
  Ref<Object> settings_Dialoug;
  Ref<Button> lowButton, mediumButton, highButton;
  Ref<Slider> volumeSilder_ref;
  Ref<Slider> musicSilder_ref;
  Ref<Object> rateusdialogue;

  // Desktop additions: the controls screen and the camera comfort switches (their first
  // child is the "on" marker).
  Ref<Object> controlsScreen;
  Ref<Button> cameraShakeButton;
  Ref<Button> lookAheadButton;
  Ref<Button> ghostButton;
  // Accessibility: the UI size steps and its read-out, and the colour-safe palette switch.
  Ref<Text> uiScaleText;
  Ref<Button> colourSafeButton;
  Ref<Text> uiScaleNote;  // says how large the full screens draw where they cannot grow as far
  // Riding comfort: one switch for reduced motion, a press that latches gas, the stick's dead zone.
  Ref<Button> reducedMotionButton;
  Ref<Button> gasLatchButton;
  Ref<Text> deadZoneText;

  // How long the loading screen covers the menu when it opens (scaled seconds). Nothing loads
  // then, so the scene keeps it to a short beat.
  float loadScreenSeconds = 1.0f;

  // Build settings (assets/config/frontend.json): store and privacy addresses.
  std::string configFile = "config/frontend.json";

  // --- screens ---
  void playButton();
  void modeButton();
  void SinglePlayer_Mode();
  void DataIatialize();
  void MultiPlayer_Mode();
  void Easy_Opponent();
  void Normal_Opponent();
  void Expert_Opponent();
  void ForestSelect();
  void DesertSelect();
  void SnowSelect();
  void VehicleSelection();
  void PlayLevel(int levelNumber);
  // The player's own level GameConstant names, through the garage like a shipped one.
  void PlayUserLevel();
  void levelCheck();
  void level_selection_initaliztion();
  void showrewarded();
  void RewardedVideoComplete();
  void inter1();
  void UpdateXpUi();
  void GamePlaySceneLoad() override;
  Object* garageScreen() const override { return vehicleSelection.get(); }
  Object* garagePanel() const override { return garage.get(); }
  Object* garageOrigin() const override { return garageFrom_.get(); }
  void backButton();
  void backlevelButton();
  void backforlevel();
  void backmyself();
  void scrollStrip(int direction);
  void RaceLevels_Mode();               // the race-level screen
  void PlayRaceLevel(int levelNumber);  // stores the single-player race and that level
  void raceLevelCheck();                // arrows beside the strip: one level left (-1) or right (+1)

  // --- side dialogs ---
  void changeQuality_Settings(int temp);
  void settingsDialoug(bool temp);
  void RateUsDialgueActive();
  void rateUSButton();
  void not_now_rate();
  void dont_like_rate();
  void privacyButton_Click();
  void moreAppsButton();
  // The replay theatre: the kept runs and exported replays, to watch.
  void replaysButton();
  void createButton();  // the level editor
  void yes();
  void no();
  void moreAppsButton1();
  void toggleCameraShake();
  void toggleLookAhead();
  void toggleGhost();
  // One step (10 points) of the UI scale up (+1) or down (-1), saved and applied at once.
  void stepUiScale(int dir);
  void toggleColourSafe();
  void toggleReducedMotion();
  void toggleGasLatch();
  // One step (5 points) of the pad stick's dead zone up (+1) or down (-1), within 5..40 %.
  void stepPadDeadZone(int dir);
  static constexpr int kDeadZoneMin = 5, kDeadZoneMax = 40;
  void controlsDialog(bool open);

  // The garage controller on this object, if one is there.
  Component* garageController() const;
  // The back key (Escape, or the pad's back or B button) went down this frame.
  bool backKeyDown() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onLateFrame() override;
  void onDestroy() override;

  // Settings keys of the camera comfort switches (read by the riding camera).
  static constexpr const char* kLookAheadKey = "lookAhead";  // int: 1 on, 0 off
  static constexpr const char* kShakeKey = "cameraShake";    // float 0..1
  static constexpr float kShakeOn = 0.5f;
  // Read by the replays: 1 shows the best run's ghost, 0 hides it.
  static constexpr const char* kGhostKey = "ghost";
  // "Mode" as the gameplay scene reads it: the stunt levels, the race against the rival,
  // the single-player race levels.
  static constexpr int kStuntMode = 0;
  static constexpr int kRaceMode = 1;
  static constexpr int kRaceLevelsMode = 2;

 private:
  void chooseBikeFor(int levelNumber);
  Ref<Object> garageFrom_;  // the screen the garage was opened from
  void click();
  void show(Object* o);
  void hide(Object* o);
  void openStrip(bool storeMode);
  void setSeason(int season);
  void rememberGarageOrigin();
  void setDifficulty(int d);
  void refreshComfortMarkers();
  int storedUiScale() const;              // percent, held to its range
  int shownUiScale(Object* under) const;  // percent the window grows the canvas above `under` by
  int shownDeadZone() const;              // percent, as the bike reads it
  std::string configValue(const std::string& key) const;
  void openLink(const std::string& key);
  Routine loadScreenDisplay();
  Routine dialogueHide();

  int rewardToken_ = 0;
  bool firstFrameDone_ = false;
};

// "n0": digits grouped by thousands with commas, no decimals.
std::string formatGrouped(long long value);

}  // namespace sl::game
