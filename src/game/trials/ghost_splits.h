#pragma once
// Splits against the ghost: where the ghost's run was when, read from its pose samples, so the
// ride can be compared with it at any point of the course. At each checkpoint and at the finish
// a split callout shows the time against the ghost's ("-1.24" green: ahead; "+0.40" red:
// behind); the HUD's corner shows the gap all along the ride (settings key kGhostGapKey).
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/replay/replay_file.h"

namespace sl {
class Text;
}

namespace sl::game {

namespace trials {

// The ghost's ride time (centiseconds from its release) at each distance along the course.
class GhostTimeline {
 public:
  GhostTimeline() = default;
  explicit GhostTimeline(const Replay& run);
  bool empty() const { return points_.size() < 2; }
  // The ghost's ride time when its bike first got to x (linear between samples); none before
  // its start or past the furthest it got.
  std::optional<std::int64_t> centisAtX(float x) const;
  // The ghost's whole ride (its finish), 0 when it did not finish.
  std::int64_t finishCentis() const { return finish_; }

 private:
  struct Point {
    float x;
    double centis;
  };
  std::vector<Point> points_;  // x rising
  std::int64_t finish_ = 0;
};

// 1 shows the gap to the ghost in the HUD's corner (the default), 0 hides it.
inline constexpr const char* kGhostGapKey = "ghostGap";

}  // namespace trials

class GhostSplits : public Component {
 public:
  Ref<Text> splitText;  // the callout at a checkpoint or the finish
  Ref<Text> gapText;    // the corner's running gap
  float showSeconds = 2.5f;

  void onFrame() override;
  // The level starts again in this scene: no split shown, the ghost's timeline read anew (the
  // ghost may be another run by now).
  void newAttempt();

  // The last split shown (centiseconds, + behind the ghost), for tests.
  std::optional<std::int64_t> lastSplit() const { return lastSplit_; }
  int splitsShown() const { return splits_; }

 private:
  void showSplit(std::int64_t centis);
  const Object* lastPoint_ = nullptr;
  const Replay* ghostFor_ = nullptr;
  trials::GhostTimeline timeline_;
  std::optional<std::int64_t> lastSplit_;
  bool finishShown_ = false;
  int splits_ = 0;
  float shownFor_ = 0;
};

}  // namespace sl::game

namespace sl::game {

// The settings dialog's switch for the running gap to the ghost (kGhostGapKey): the button on
// the same object says ON or OFF and shows its marker (its first child) when on.
class GhostGapSwitch : public Component {
 public:
  void onEnable() override;
  void toggle();

 private:
  void refresh();
};

}  // namespace sl::game
