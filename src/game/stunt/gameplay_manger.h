#pragma once
// The flow of one stunt level in the gameplay scene: the chosen bike on the chosen level's
// spawn point, the countdown, the riding buttons, pause, and the complete and fail dialogs
// with their ways out (restart, next level, home).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"
#include "game/riding/drive_buttons.h"
#include "game/riding/ride_events.h"
#include "game/riding/ride_pause.h"

namespace sl {
class Text;
class RigidBody;
class RectTransform;
class Input;
}  // namespace sl

namespace sl::game {

class Motorcycle_Controller;
class Fade;

class GameplayManger : public Component {
 public:
  // The running manager; none in scenes without a stunt level (the practice ground).
  static inline Ref<GameplayManger> inst;
  // A finger has touched the screen in this run: the on-screen riding buttons are shown.
  // Until then they stay hidden so that they do not cover the track on a desktop.
  static inline bool& touchSeen = game::touchSeen;  // shared with the race screens

  // Gamepad buttons (SDL game-controller numbering) read by the level itself; the bike reads
  // its own (gas and brake).
  static constexpr int kPadA = 0;
  static constexpr int kPadB = 1;
  static constexpr int kPadBack = 4;
  static constexpr int kPadStart = 6;
  static constexpr float kFrozenTimeScale = RidePause::kFrozenTimeScale;
  // R (or Back) held this long restarts from the start even past a checkpoint; let go sooner
  // it goes back to the last checkpoint. Real seconds: it works behind a frozen dialog too.
  static constexpr float kHoldForStart = 0.5f;
  // The count-in of a restart (scaled seconds); the level's first start counts 1, 2, 3, Go.
  static constexpr float kCountIn = 0.6f;

  enum class Phase { Starting, Riding, Paused, Completed, Failed };

  // A level ridden from a file of its own instead of a shipped one (the editor's test ride):
  // it is built in the first level slot from its own spawn, unlocks and pays nothing, and
  // Escape, home and the end of the ride go back to rideBackScene. Empty: the selected level.
  static inline std::string rideFile;
  static inline std::string rideBackScene = "Editor";
  static bool ridingFile() { return !rideFile.empty(); }

  // Scene content.
  // Indexed by what is shipped (garage order, level order). The bikes and levels are inactive
  // slots that the scene builds from their templates when activated (SceneLoader).
  std::vector<Ref<Object>> bikes;          // garage order, all inactive
  std::vector<TemplateRef> bikeTemplates;  // the template of each bike, for the checkpoint respawn
  std::vector<Ref<Object>> spawn_Point;    // one per stunt level, inactive (empty: the level's own)
  std::vector<Ref<Object>> level;          // one per stunt level, inactive
  Ref<Text> win;                           // score line of the complete dialog
  Ref<Text> failed;                        // score line of the fail dialog
  Ref<Text> countDown;
  Ref<Fade> cover;  // the loading cover, faded out as the level starts
  Ref<Object> pause_dailoug, level_fail, level_complete;
  // The body held during the countdown and after completion; the active bike's body when
  // the scene leaves it empty (one scene serves five bikes).
  Ref<RigidBody> rb;
  Ref<Object> touchControls;  // the four riding buttons
  Ref<Text> levelLabel;       // "LEVEL n" on the screen and the dialogs
  std::vector<Ref<Text>> levelTitles;
  Ref<Object> nextButton;  // hidden on the last level
  // The fail dialog's way back to the last checkpoint passed, shown only when there is one,
  // and the dialog's key hint, which names it then.
  Ref<Object> continueButton;
  Ref<Text> failHint;
  Ref<Text> completeHint;  // names Enter's choice: the next level, or a restart after the last
  // The keyboard and pad focus over the dialogs (on only while one is open, the arrows ride the
  // bike otherwise) and each dialog's main choice, focused as it opens.
  Ref<Object> focusLayer;
  Ref<Object> pausePrimary, completePrimary, restartPrimary, failPrimary;
  // The pause card's line naming the riding keys as bound.
  Ref<Text> pauseNote;
  // Shown while the restart key is held past a checkpoint: "hold: from start", and the bar
  // whose width fills over the hold.
  Ref<Object> restartHold;
  Ref<RectTransform> restartHoldFill;

  // Run time.
  Ref<Motorcycle_Controller> ActiveBikE_Controller;

  void onCreate() override;
  void onEnable() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onDisable() override;
  void onDestroy() override;

  // The ride's crash and finish, heard while the level is awake.
  virtual void level_fail_dailoug();
  virtual void level_complete_dailoug();

  // Buttons.
  void pause_game_play();
  void resume_game_play();
  void restart();
  void restart_game_play();
  void home();
  void ads();
  void leve1(int i);
  void next_level();
  void continue_from_checkpoint();

  // Starts the level again without loading the scene: the level and the bike are built anew
  // from their files in a fresh physics world, everything the ride counted goes back to
  // nothing, a new replay starts, and a short count-in lets the bike go. The new level and bike
  // come a frame later (the old ones go at the end of this frame).
  void restartFromStart();
  // A tap of the restart key: back to the last checkpoint as C does (from the start when none
  // was passed, or after the finish).
  void restartFromCheckpoint();
  // Times the level was started again in place.
  int restarts() const { return restarts_; }
  // The old level is gone and the new one not yet built.
  bool restarting() const { return rebuildPending_; }

  // Riding buttons, press and release.
  void accerate();
  void deaccerate();
  void brakec();
  void braked();
  void leftmove();
  void leftdmove();
  void rightmove();
  void rightdmove();

  Phase phase() const { return phase_; }
  int levelCount() const { return static_cast<int>(level.size()); }
  // The bike that rides now (a checkpoint respawn replaces the one the level started with).
  Motorcycle_Controller* activeBike();

 private:
  Routine countdownRoutine(int attempt);
  Routine countInRoutine(int attempt);
  Routine rebuildRoutine(int attempt);
  void rebuild();
  friend class RestartCue;
  void beginAttempt(int attempt);
  void letGo();
  // R and Back: a tap, or a hold for the start, with the hold's hint.
  void restartKeys(const Input& in);
  void showHold(float share);
  Routine uncoverRoutine();
  bool failedBikeGone() const;
  Routine completeRoutine();
  Routine failRoutine(int failSerial);
  // The rider is on a new bike at the checkpoint: the fail flow ends and the ride goes on.
  void rideOnAfterRespawn();
  // The focus ring over an open dialog, on its main choice; off again when the dialog goes.
  void focusDialog(Object* primary);
  void unfocusDialogs();
  // A key the focus ring would take this frame instead of the manager.
  bool focusTakesKeys() const;
  void clickSound();
  void showInterstitial(const std::string& adUnitId);
  void quietBikeFinish();
  void holdBike(bool held);
  // The level slot n built from its file (inactive until play starts), and its spawn point.
  void buildLevel(int n);
  Object* spawnPoint(int n);
  // The player's level (GameConstant::userLevelFile) into the first slot; a file that cannot
  // be played is logged and the shipped level plays.
  void playUserLevelFile();

  Phase phase_ = Phase::Starting;
  Phase resumePhase_ = Phase::Riding;  // where resume returns (the countdown may still run)
  int bikeIndex_ = 0;
  int failSerial_ = 0;
  bool countdownDone_ = false;
  bool hasBike_ = false;  // this level started a bike (a practice scene has none)
  Ref<Object> failedBike_;
  int attempt_ = 0;  // routines of an earlier attempt end when it changes
  int restarts_ = 0;
  bool rebuildPending_ = false;
  float restartHeld_ = -1;  // real seconds the restart key is held; below 0: not held
  bool restartHoldDone_ = false;
  std::string bikeName_;
  int countDownSize_ = 0;  // the countdown's own font size (the count-in's word is smaller)  // the slot's name, kept
                           // for a bike made again
  RideSubscription crashes_, finishes_;
  RidePause pause_;
};

// Made right after a restart's new bike, so that its first frame comes just after the bike's:
// there the manager wakes the level and starts the count-in.
class RestartCue : public Component {
 public:
  int attempt = 0;
  void onFirstFrame() override;
};

}  // namespace sl::game
