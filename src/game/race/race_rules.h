#pragma once
// The small components of a race level that decide how a race is won or lost. Each reaches
// the race manager through Gameplay_Script_Handler::gsh and ends a race only through its
// dialogs or its outcome flags.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class UiImage;
}

namespace sl::game {

// One level under the manager's level container: places both racers, shows the world's
// scenery variant, holds the objectives and the cut-scene wait.
class LevelViewModel_Handler : public Component {
 public:
  std::string objectiveText;
  std::vector<std::string> secObjective;
  bool containsCutScene = false;
  int selectedLevel_Prefs = 0;
  Ref<Object> rccCam;
  Ref<Object> spawnPos;
  Ref<Object> spawnPos_opponent;
  Ref<Object> opponentPlayer;
  Ref<Object> opponentPlayer_health;
  Ref<Object> path;
  std::vector<Ref<Object>> trees;

  void onCreate() override;
  void onFirstFrame() override;
  void BusActive();
  Routine cutSceneInitilized();
};

// The opponent's portrait on the heads-up display.
class OpponentSelect : public Component {
 public:
  std::vector<AssetRef> selectedOpponent;
  Ref<UiImage> lastSprite;
  int chosen = -1;  // index drawn, -1 before the draw or with no pictures

  void onFirstFrame() override;
};

// Health of the player's bike, lost on hitting traffic and hurdles; the wreck sequences.
class PlayerHit : public Component {
 public:
  float damageRate = 0.25f;
  // The bike's own template, for putting a wrecked rider back on a fresh bike after a continue.
  TemplateRef vehicleTemplate;

  void onFirstFrame() override;
  void onCollisionEnter(const Contact& c) override;
  // The rider's body struck something and the bike threw him: a wreck, unless the race is
  // decided or the player is past the line.
  void riderThrown();
  // A part of the bike (a wheel) touched something: counts as the vehicle's collision.
  void vehicleContact(Object* other);
  // After the hit continue: a rider thrown off gets a fresh bike where the race last saw it.
  void recoverRider();
  int wrecks() const { return wrecks_; }
  int hits() const { return hits_; }  // damaging hits counted, over every bike of the race

 private:
  Routine VehicleDestroyedEffect();
  Routine WatchVideoActive();
  void startWreck();
  Object* destroyedEffect() const;

  static constexpr double kHitSpacing = 0.5;
  Ref<Object> lastOther_;
  double lastHitAt_ = -1;
  bool riderDown_ = false;  // the rider's body hit something and the bike threw him
  int wrecks_ = 0;
  int hits_ = 0;
};

// Passes a wheel's collisions to the bike's PlayerHit.
class PlayerHitRelay : public Component {
 public:
  Ref<PlayerHit> hit;
  void onCollisionEnter(const Contact& c) override;
};

// The opponent's health, lost when the player rams it (single-player race only).
class EnemyHit : public Component {
 public:
  float enemy_damageRate = 0.34f;
  Ref<Object> health;
  float zScele = 1;
  int rams = 0;

  void onCollisionEnter(const Contact& c) override;
  // The ram volume reaching into the player's lane.
  void onTriggerEnter(const Contact& c) override { onCollisionEnter(c); }

 private:
  Routine DelayLevelComplete();
  static constexpr double kRamSpacing = 0.5;
  static constexpr float kRamClosingSpeed = 1.0f;  // m/s
  double lastRam_ = -1;
};

// Each racer's root carries one: the last fraction of the track it reached.
class DistanceCovered : public Component {
 public:
  float Player_distance = 0;
  float Enemy_distance = 0;
  Vec3 restart{0, 0, 0};  // where the racer last passed a progress volume
};

// A progress volume along the track: moves the racers' distance bars and map markers.
class DistanceCalculate : public Component {
 public:
  float percentage_complete = 0;
  Ref<Object> playericon, enemyicon;
  float Player_startingX = -138, Player_startingY = 11;
  float Enemy_startingX = -138, Enemy_startingY = -11;
  static constexpr float kBarLength = 290;

  void onTriggerEnter(const Contact& c) override;
};

// The finish line: rank in the two-racer race, second-place failure in the single-player one,
// and the slow-motion finish.
class FinishLineScript : public Component {
 public:
  void onTriggerEnter(const Contact& c) override;
  bool recorded() const { return once; }

 private:
  Routine LevelCompleteDelay();
  Routine LevelFailDelay();
  bool once = false;
};

// A place a rider can fall out of the track.
class LevelfailTriger : public Component {
 public:
  void onTriggerEnter(const Contact& c) override;
};

// The racer o belongs to: the nearest object at or above it that carries DistanceCovered.
Object* racerRoot(Object* o);

}  // namespace sl::game
