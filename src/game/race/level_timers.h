#pragma once
// The race level's time limit (TimeScript, on the time bar) and a continue offer's short
// countdown (RewardTimer). Both count once a second in game time and show the rest on a label.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {
class Text;
}

namespace sl::game {

// A timer's next value: one second less, never below zero (a count shown behind a dialog must
// not run on into -01:-15).
float countDownOneSecond(float value);

// "{0:00}:{1:00}" of the minutes and seconds the timers compute, signs kept: -1 s is "-01:-01".
std::string minutesSecondsLabel(float minutes, float seconds);
// The plain-number label: whole values without a decimal point.
std::string plainSecondsLabel(float value);

class TimeScript : public Component {
 public:
  static constexpr float kRedBelow = 20;
  Ref<Text> TimerText;
  float TimerVal = 0;
  bool mm_ss = false;
  bool Stop = false;
  int expiries = 0;  // how often the expiry check saw exactly zero

  // Holds or releases the count (the start line, the offers, the result); a released label
  // shows the value at once.
  void hold(bool on);

  void onFirstFrame() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Routine TimeCounter(int serial);
  Routine delayedLevelFail(int serial);
  void WatchVideoActive();
  float minutes = 0, seconds = 0;
  int serial_ = 0;
};

class RewardTimer : public Component {
 public:
  static constexpr float kRedBelow = 6;
  Ref<Text> TimerText;
  float TimerVal = 10;
  bool mm_ss = false;
  bool Stop = false;

  void onFirstFrame() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Routine TimeCounter(int serial);
  Routine delayedLevelFail(int serial);
  Routine Blink(int serial);
  float minutes = 0, seconds = 0;
  int serial_ = 0;
};

}  // namespace sl::game
