#pragma once
// The timed-run pieces that live in scenes: a level's medal times (on the level's root), the
// HUD's ride clock, and the complete dialog's time and medal lines.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "game/trials/ride_time.h"

namespace sl {
class Text;
}

namespace sl::game {

namespace trials {
// The colour a medal is written in (bronze, silver, gold, platinum; none a soft grey).
Color medalColor(Medal m);
}  // namespace trials

// A level's four target times in centiseconds, written by tools/levels/medals.py from the
// level's proof ride. The level being played is the one whose root was activated last.
class LevelMedals : public Component {
 public:
  static inline Ref<LevelMedals> current;
  int bronze = 0, silver = 0, gold = 0, platinum = 0;

  trials::MedalTimes times() const { return {bronze, silver, gold, platinum}; }
  // Times out of order (platinum slower than gold, ...) are a content error named with the object.
  void onFieldsApplied() override;
  void onEnable() override;
  void onDestroy() override;
};

// The HUD's ride clock: the label on the same object shows the ride clock as mm:ss.cc.
class RideClockLabel : public Component {
 public:
  void onLateFrame() override;
};

// The complete dialog's lines: time and best, the medal, and how far off the next medal was.
class TrialResultCard : public Component {
 public:
  Ref<Text> timeLine, medalLine, nextLine;
  void onEnable() override;
};

}  // namespace sl::game

namespace sl::game {

// A level button's best medal and time on the level strip ("GOLD  00:55.14"), read from the
// store each time the strip opens; empty until the level has been finished.
class LevelStripBest : public Component {
 public:
  int level = 1;      // level number
  bool race = false;  // a race level's button (the records of "race N")
  void onEnable() override;
};

}  // namespace sl::game
