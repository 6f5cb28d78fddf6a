#pragma once
// Level trigger volumes: the finish line, the object swap that locks the rear wheel, the cue of a
// sign before an obstacle, and two volumes kept for scenes that carry them.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class Motorcycle_Controller;

// The finish: the player's bike entering raises the ride's finish, which the level hears.
class finish_line : public Component {
 public:
  // Once per run of the level: the bike has several colliders tagged "Player" in some scenes,
  // and completing twice would credit the reward twice. Enabling the level again re-arms it.
  void onEnable() override { completed_ = false; }
  void onTriggerEnter(const Contact& c) override;
  bool completed() const { return completed_; }

 private:
  bool completed_ = false;
};

// Shows obj1, hides obj2 and puts the brake on: the bike's rear wheel locks until the rider
// gives gas or the bike has left the zone.
class object_active : public Component {
 public:
  Ref<Object> obj1, obj2;
  Ref<Object> bike;  // the bike's object; unset: the bike that entered, else the current bike
  void onCreate() override;
  void onTriggerEnter(const Contact& c) override;
  void onTriggerExit(const Contact& c) override;

 private:
  Motorcycle_Controller* braked(const Contact& c) const;
  int inside_ = 0;  // the braked bike's colliders still in the zone
};

// A sign's volume before an obstacle that wants riding a certain way: the player's first entry
// in a run of the level shows the words as a warning callout; later entries (after a respawn)
// stay quiet, the sign itself still stands there.
class RiderCue : public Component {
 public:
  std::string words;
  void onCreate() override;
  void onEnable() override { shown_ = false; }
  void onTriggerEnter(const Contact& c) override;
  bool shown() const { return shown_; }

 private:
  bool shown_ = false;
};

// Writes who entered to the error log (a level designer's probe).
class Finish_triger : public Component {
 public:
  void onCreate() override;
  void onTriggerEnter(const Contact& c) override;
};

// Reacts to the player entering and leaving and does nothing else.
class TurnCameras : public Component {
 public:
  void onCreate() override;
  void onTriggerEnter(const Contact& c) override;
  void onTriggerExit(const Contact& c) override;
  int playerContacts() const { return playerContacts_; }

 private:
  int playerContacts_ = 0;  // entries minus exits of "Player" colliders
};

}  // namespace sl::game
