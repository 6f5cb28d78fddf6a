/*
 * Runs two countdowns, one for the level's time limit and one for the continue offer, as routines
 * started on enable. One routine takes off a second and updates the label, while another looks at
 * the value every half second and tells the gameplay handler when it has run out; they meet only
 * in the component's fields. Enabling and disabling both raise a serial number, and a routine
 * holding an older one ends at its next check.
 */
#include "game/race/level_timers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "game/race/race_manager.h"

namespace sl::game {

SL_REGISTER_COMPONENT(TimeScript) {
  reg.field("TimerText", &TimeScript::TimerText)
      .field("TimerVal", &TimeScript::TimerVal)
      .field("mm_ss", &TimeScript::mm_ss)
      .field("Stop", &TimeScript::Stop);
}

SL_REGISTER_COMPONENT(RewardTimer) {
  reg.field("TimerText", &RewardTimer::TimerText)
      .field("TimerVal", &RewardTimer::TimerVal)
      .field("mm_ss", &RewardTimer::mm_ss)
      .field("Stop", &RewardTimer::Stop);
}

namespace {

using GSH = Gameplay_Script_Handler;

// At least two digits, the sign counted as one of them: -1 reads "-01", 5 reads "05".
std::string twoDigits(float v) {
  // Rounds to the nearest whole number, halves away from zero: 59.6 reads "60" and -0.4 reads
  // "00".
  const long n = std::lround(v);
  char buf[32];
  if (n < 0)
    std::snprintf(buf, sizeof buf, "-%02ld", -n);
  else
    std::snprintf(buf, sizeof buf, "%02ld", n);
  return buf;
}

void setLabel(const Ref<Text>& t, const std::string& s) {
  if (Text* p = t.get()) p->setText(s);
}

// Only ever turns the label red; a value that rises again does not restore the colour.
void redBelow(const Ref<Text>& t, float value, float threshold) {
  if (Text* p = t.get())
    if (value < threshold) p->color = {1, 0, 0, 1};
}

// 125 gives 2 and 5. Below zero the floor goes down, so -1 gives -1 and -1.
void split(float value, float& minutes, float& seconds) {
  minutes = std::floor(value / 60);
  seconds = std::fmod(value, 60.0f);  // keeps the sign of the value
}

// One second of either timer: count down unless stopped, show the value, red when low.
void tickSecond(const Ref<Text>& text, float& value, bool stop, bool mmSs, float& minutes, float& seconds,
                float redThreshold) {
  // While stopped, the value and label stand still, but minutes, seconds and the colour are still
  // brought up to date.
  if (!stop) value = countDownOneSecond(value);
  if (mmSs) {
    split(value, minutes, seconds);
    if (!stop) setLabel(text, minutesSecondsLabel(minutes, seconds));
  } else if (!stop) {
    setLabel(text, plainSecondsLabel(value));
  }
  redBelow(text, value, redThreshold);
}

}  // namespace

// Lands on exactly 0 even from a fraction (1.5, 0.5, 0), which the equality test in
// TimeScript::delayedLevelFail relies on.
float countDownOneSecond(float value) { return value - 1 > 0 ? value - 1 : 0; }

std::string minutesSecondsLabel(float minutes, float seconds) { return twoDigits(minutes) + ":" + twoDigits(seconds); }

std::string plainSecondsLabel(float value) {
  char buf[32];
  // Whole values avoid %g, which would show 1000000 as "1e+06".
  if (value == std::floor(value))
    std::snprintf(buf, sizeof buf, "%.0f", value);
  else
    std::snprintf(buf, sizeof buf, "%g", value);
  return buf;
}

// --- level time limit ---

void TimeScript::onFirstFrame() { setLabel(TimerText, plainSecondsLabel(std::max(0.0f, TimerVal))); }

// Ticks do not write the label while stopped, so releasing the hold redraws it at once instead of
// up to a second later.
void TimeScript::hold(bool on) {
  if (Stop == on) return;
  Stop = on;
  if (on) return;
  if (mm_ss) {
    split(TimerVal, minutes, seconds);
    setLabel(TimerText, minutesSecondsLabel(minutes, seconds));
  } else {
    setLabel(TimerText, plainSecondsLabel(TimerVal));
  }
}

void TimeScript::onEnable() {
  ++serial_;
  startRoutine(TimeCounter(serial_));
  startRoutine(delayedLevelFail(serial_));
}

// Routines end with their object; the serial also ends a chain left from an earlier enable.
void TimeScript::onDisable() { ++serial_; }

Routine TimeScript::TimeCounter(int serial) {
  while (serial == serial_) {
    co_await waitSeconds(1);
    // Checked again because the serial may have changed during the wait; without this a disabled
    // timer would lose one more second.
    if (serial != serial_) co_return;
    tickSecond(TimerText, TimerVal, Stop, mm_ss, minutes, seconds, kRedBelow);
  }
}

// Keeps running after expiry: while the value stays at 0, the handler is told again every half
// second.
Routine TimeScript::delayedLevelFail(int serial) {
  while (serial == serial_) {
    co_await waitSeconds(0.5f);
    if (serial != serial_) co_return;
    if (TimerVal == 0) {
      ++expiries;
      if (GSH* g = GSH::gsh.get()) g->timeoverToFail = true;
      WatchVideoActive();
    }
  }
}

void TimeScript::WatchVideoActive() {
  // The manager decides: the extra-time offer, once a race, or the fail dialog.
  if (GSH* g = GSH::gsh.get()) g->timeOver();
}

// --- continue offer countdown ---

void RewardTimer::onFirstFrame() { setLabel(TimerText, plainSecondsLabel(std::max(0.0f, TimerVal))); }

void RewardTimer::onEnable() {
  ++serial_;
  startRoutine(TimeCounter(serial_));
  startRoutine(delayedLevelFail(serial_));
  startRoutine(Blink(serial_));
}

void RewardTimer::onDisable() { ++serial_; }

Routine RewardTimer::TimeCounter(int serial) {
  while (serial == serial_) {
    co_await waitSeconds(1);
    if (serial != serial_) co_return;
    tickSecond(TimerText, TimerVal, Stop, mm_ss, minutes, seconds, kRedBelow);
  }
}

// Unlike the level timer, this acts once and ends. Setting Stop also keeps TimeCounter from
// rewriting the label.
Routine RewardTimer::delayedLevelFail(int serial) {
  while (serial == serial_) {
    co_await waitSeconds(0.5f);
    if (serial != serial_) co_return;
    if (TimerVal <= 0) {
      Stop = true;
      if (GSH* g = GSH::gsh.get()) g->level_fail_dailoug();
      if (Text* t = TimerText.get())
        if (Object* parent = t->object().transform().parent()) parent->setActive(false);
      co_return;
    }
  }
}

// Toggles the label every half second, so a full blink takes one second; the loop condition
// rechecks the serial after each wait.
Routine RewardTimer::Blink(int serial) {
  co_await waitSeconds(0.5f);
  while (serial == serial_) {
    if (Text* t = TimerText.get()) t->setEnabled(!t->enabled());
    co_await waitSeconds(0.5f);
  }
}

}  // namespace sl::game
