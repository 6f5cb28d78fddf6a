#pragma once
// The controller of a race level in the gameplay scene: set-up from the menu's choices, the
// world's look, loading screen, countdown and engine start, the heads-up display, pause, the
// objective, complete and fail dialogs, the XP count, the unlock, rate-us, the continue
// offers, and the ways out (restart, home, next). The race rules and the level timers reach
// it through `gsh`; the rider's crash and the player's finish come as ride events.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"
#include "game/riding/ride_events.h"
#include "game/riding/ride_pause.h"

namespace sl {
class Text;
class UiImage;
class Material;
class Light;
}  // namespace sl

namespace sl::game {

class LevelViewModel_Handler;
class MenuFocus;
class PlayerHit;
class TimeScript;

// "Mode" 1 is the two-track race against the opponent; any other value of a race is the
// single-player race with its time limit and health bars.
bool raceMultiplayer(int mode);

class Gameplay_Script_Handler : public Component {
 public:
  static inline Ref<Gameplay_Script_Handler> gsh;
  static constexpr float kFrozenTimeScale = RidePause::kFrozenTimeScale;
  static constexpr float kPhysicsStep = 0.02f;
  static constexpr int kXpSteps = 11;

  Ref<Object> objective_dailoug;
  Ref<Text> objectives;
  bool showingPrimaryObjectives = false;
  Ref<Object> gp_1, gp_2, gp_3;
  Ref<Object> engineButton;
  Ref<Object> loadingScreenObject;
  Ref<Object> pause_dailoug;
  Ref<Object> level_fail;
  Ref<Object> level_complete_canvas;
  Ref<Object> primary_Canvas;
  std::vector<Ref<Object>> totalLevels;
  Ref<Object> totalLevels_Parent;
  std::vector<Ref<Object>> VehicleNo;
  bool level_complete_test = false, level_fail_test = false;
  bool isRewardedVideo_hit = false;
  bool isRewardedVideo_timeover = false;
  bool rank_first = false;
  bool beat_player = false;
  bool timeoverToFail = false;
  bool secondposToFail = false;
  Ref<Object> hitReason, timeoverReason, secondReason;
  Ref<Object> rate_us_dialoug;
  int selectedLevel_Prefs = 1;
  int unlockedLevel_Prefs = 1;
  Ref<UiImage> healthFiller;
  Ref<UiImage> player_DistanceFiller, enemy_DistanceFiller;
  Ref<Object> rccControls;
  Ref<Object> steeringButton, tiltButton, arrowButton;
  Ref<Object> timeBar;
  Ref<Object> countDown;
  Ref<Object> Player;
  Ref<Text> Xptext;
  Ref<Material> forestSkybox, desertSkybox, snowSkybox;
  Ref<Light> snowlight, desertlight, forestlight;
  Color fogcolor_forest{0.81f, 0.89f, 0.93f, 1}, fogcolor_desert{0.95f, 0.87f, 0.71f, 1},
      fogcolor_snow{0.89f, 0.93f, 0.96f, 1};
  // The three worlds' own scenery roots (sky, sun, fog, far layers); the chosen one is shown.
  Ref<Object> forestWorld, desertWorld, snowWorld;
  Ref<Object> RewardedVideoDialogue;
  Ref<Object> RewardedVideoDialogue_timeover;
  Ref<UiImage> timerFiller_sprite;
  std::vector<int> timeAllow;
  int xp = 0;
  // While a replay plays, the racers go at the physics step the recording had them go (the
  // countdown and the START ENGINE click run on the frame clock), so only the replay starts them.
  bool startHeldByReplay = false;
  // The player's bike has crossed the finish line: a rider who falls off after it has finished.
  bool playerCrossedLine = false;
  double raceStartTime = -1;  // game time the controls first came up; -1 before
  Ref<Object> rank_first_image, rank_second_image;
  Ref<Object> watchVideo_reward_doublexp;
  std::string rateUsAddress = "https://play.example.invalid/stuntline";
  std::vector<std::string> crossPromoAddresses;
  // The race rules on the player's bike: its damage per hit and the templates of the garage's
  // bikes (a rider thrown off gets a fresh one after the hit continue).
  float playerDamageRate = 0.25f;
  // The two map markers on the distance bar, for progress volumes that live in level files.
  Ref<Object> playerMarker, enemyMarker;
  std::vector<TemplateRef> vehicleTemplates;
  // Keyboard and pad focus for the dialogs: awake only while one is open, so the arrows ride
  // the bike the rest of the time.
  Ref<MenuFocus> dialogFocus;
  static constexpr int kPadStart = 6;  // the pad's start button pauses, as Escape and P do
  static constexpr int kPadA = 0, kPadGas = 2;
  // The single-player race levels the menu offers; NEXT after the last one goes to the menu.
  static constexpr int kLastRaceLevel = 9;

  // Where the race is. The rules' outcome flags above say why; this says what is on screen.
  enum class Phase {
    Starting,    // loading screen, countdown or objective
    EngineWait,  // START ENGINE up, the bike and the clock held
    Racing,      // controls up (the finish sequence included)
    Paused,
    HitOffer,   // the continue offer after a wreck
    TimeOffer,  // the extra-time offer
    RateUs,     // a completion, the rate-us dialog over it
    Complete,
    Failed,
  };
  Phase phase() const { return phase_; }
  // The controls have come up once: the racers may go.
  bool raceStarted() const;
  // The first complete or fail dialog has been shown: every later result call only freezes.
  bool resultDecided() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void onDestroy() override;

  // Two moments on the step clock (`Time::fixedTime`) at least `spacing` apart: a sum of float
  // steps may fall a hair short of the whole it adds up to (25 steps of 0.02 s are 0.5 s).
  static bool apart(double earlier, double later, double spacing) { return later - earlier >= spacing - 1e-6; }

  // Buttons.
  void pause_game_play();
  void resume_game_play();
  void restart_game_play();
  void home();
  void next_button_pressed();
  void Ok_dailoug_pressed();
  void StartEngine();
  void ArrowsControlsActive();
  void TiltControlsActive();
  void SteeringControlsActive();
  void ChangeCameraButton();
  void ResetCarButton();
  void rateUSButton();
  void not_now_rate();
  void dont_like_rate();
  void CrossButton();
  void RewardedVideoComplete();
  void WatchVideoClicked_Hit();
  void WatchVideoClicked_Time();
  void WatchVideoClicked_DoubleXp();
  void crossPromo(int index);
  // The on-screen driving buttons, press and release.
  void accerate();
  void deaccerate();
  void brakec();
  void braked();
  void leftmove();
  void leftdmove();
  void rightmove();
  void rightdmove();

  // Called by the race rules and the timers.
  void level_complete_dailoug();
  void level_complete_dailoug_Multiple();
  void level_fail_dailoug();
  void RccControlsActive();
  void RccControlsDeActive();
  void showDrivePads();
  void showPrimaryObjectives();
  void showSecondaryObjectives(int index);
  LevelViewModel_Handler* returnCurrentLevelViewModel();

  void RespawnAfterReward_Hit();
  void RespawnAfterReward_Time();
  void AfterReward_DoubleXP();

  // The race rules' and the timer's way into the offers: the offer once a race (and only
  // while racing), else the fail dialog with that reason.
  void wrecked();
  void timeOver();
  // What the result paid, before any DOUBLE XP.
  int rewardXp() const;

  // Shared helpers for the rules: freeze or release every body of the player's bike.
  void freezePlayer(bool frozen);
  // Makes a garage bike the race's: hides its stunt score, gives it its progress record and
  // its health (a bike that already has them keeps them). Returns the bike's health.
  PlayerHit* fitForRace(Object* bike, const TemplateRef& vehicleTemplate);
  bool multiplayer() const;
  TimeScript* levelTimer() const;
  void clickSound();

  // A dialog, pause, result or offer is on the screen.
  bool dialogOpen() const;

  // State the tests read.
  bool timeRewardChosen() const { return isTime_Reward; }
  bool doubleXpRewardChosen() const { return idDoubleXP_Reward; }
  bool hitOfferUsed() const { return hitOfferUsed_; }
  bool timeOfferUsed() const { return timeOfferUsed_; }
  bool doubleXpPaid() const { return doubleXpPaid_; }
  bool videoPending() const { return videoFor_ != Reward::None; }

 private:
  void buildRaceContent();
  void loadNextLevel(int levelNumber);
  void ForestScene();
  void DesertScene();
  void SnowScene();
  void worldLook(int area, Material* sky, Light* sun, const Color& fog, Object* world);
  Routine loadScreenDisplay();
  Routine counting();
  void hide_all_game_play_buttons();
  void show_all_game_play_buttons();
  Routine disable_game_play_buttons_on_start(float seconds);
  Routine delayedTimeScaler_CompleteFail();
  void XpCalculate();
  Routine XpCalculateAnim(int from, int total);
  void completeResult(bool multi);
  void closeRateUs();
  void holdClock(bool on);
  void watchVideo();
  void rewardedVideoDone();
  void rewardedVideoClosed();
  void refreshEngineButton();
  void StarsCalculation();
  void leave(const std::string& scene);
  void showResultPanel();
  // The ride's events, for the player's bike only (the opponent rides on its own).
  bool isPlayersBike(const Motorcycle_Controller* bike) const;
  void riderCrashed(const RiderCrashed& e);
  void riderFinished(const RiderFinished& e);

  enum class Reward { None, Hit, Time, DoubleXp };

  bool isDamage_Reward = false, isTime_Reward = false, idDoubleXP_Reward = false;
  Phase phase_ = Phase::Starting;
  Phase resumePhase_ = Phase::Starting;  // where resume returns
  bool countdownStarted_ = false;
  bool hitOfferUsed_ = false, timeOfferUsed_ = false;
  bool doubleXpPaid_ = false;
  int resultPay_ = 0;               // XP this result paid (the count shows it in steps)
  Reward videoFor_ = Reward::None;  // a rewarded video is playing for this offer
  int rewardToken_ = 0, closedToken_ = 0;
  RideSubscription crashes_, finishes_;
  RidePause pause_;
};

}  // namespace sl::game
