/*
 * Turns the ghost's recorded poses into a table of ride time against distance, and each frame
 * compares the rider's clock with it. onFrame rebuilds the table when the ghost replay changes,
 * then looks up the rider's x to get the ghost's time at the same place. The difference goes to a
 * timed callout at checkpoints and at the finish, and to a running gap text. newAttempt clears
 * this state for a restart in the same scene. GhostGapSwitch shares only the settings key with the
 * rest: it writes the value that onFrame reads, which governs the running gap but not the
 * callouts.
 */
#include "game/trials/ghost_splits.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/replay/run_replays.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/trials/ride_clock.h"
#include "game/trials/ride_time.h"
#include "game/trials/trials_flow.h"

namespace sl::game {

namespace trials {

GhostTimeline::GhostTimeline(const Replay& run) {
  const std::size_t bodies = run.poseBodies, samples = run.poseSamples();
  const std::uint32_t every = run.header.poseEvery;
  // With a pose interval of 0 every sample would fall on step 0, so such a run leaves the timeline
  // empty.
  if (bodies == 0 || samples == 0 || every == 0) return;
  // The release: the first step after the countdown's hold (as rideSteps counts).
  std::int64_t release = -1;
  bool held = false;
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    if (run.steps[i].game & 1)
      held = true;
    else if (held) {
      release = static_cast<std::int64_t>(i);
      break;
    }
  }
  // Without a held step followed by a free one there is no zero to time from; the points stay
  // empty and the finish stays 0.
  if (release < 0) return;
  const double stepCentis = static_cast<double>(run.header.fixedDeltaTime) * 100.0;
  for (std::size_t i = 0; i < samples; ++i) {
    // Sample i was taken at step i * every, and its first body stands for the bike. With a sample
    // every 5 steps of 0.02 s and the release at step 150, sample 40 is step 200, about 100
    // centiseconds into the ride.
    const auto step = static_cast<std::int64_t>(i * every);
    if (step < release) continue;
    const float x = run.poses[i * bodies].position.x;
    // Only forward progress counts: a roll back is not a new distance reached.
    if (!points_.empty() && x <= points_.back().x) continue;
    // The times stay fractional here; rounding waits until a lookup has interpolated. The x values
    // rise strictly, which the binary search and the division in centisAtX both need.
    points_.push_back({x, static_cast<double>(step - release) * stepCentis});
  }
  if (run.header.finished) finish_ = stepsToCentis(rideSteps(run), run.header.fixedDeltaTime);
}

std::optional<std::int64_t> GhostTimeline::centisAtX(float x) const {
  // The empty test must come first, as front and back need a point to read.
  if (empty() || x < points_.front().x || x > points_.back().x) return std::nullopt;
  auto it = std::lower_bound(points_.begin(), points_.end(), x, [](const Point& p, float v) { return p.x < v; });
  if (it == points_.begin()) return static_cast<std::int64_t>(it->centis);
  const Point& b = *it;
  const Point& a = *(it - 1);
  // Between (x 10, 100 cs) and (x 12, 110 cs), x 11 gives f = 0.5 and 105 cs. The divisor cannot
  // be 0 because no two points share an x.
  const double f = (x - a.x) / (b.x - a.x);
  return static_cast<std::int64_t>(std::llround(a.centis + f * (b.centis - a.centis)));
}

}  // namespace trials

SL_REGISTER_COMPONENT(GhostSplits) {
  reg.field("splitText", &GhostSplits::splitText)
      .field("gapText", &GhostSplits::gapText)
      .field("showSeconds", &GhostSplits::showSeconds);
}

namespace {
// Green ahead of the ghost, red behind.
const Color kAhead{0.3f, 0.95f, 0.4f, 1}, kBehind{1.0f, 0.35f, 0.3f, 1};

float bikeX() {
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  if (!bike) return 0;
  for (RigidBody* b : bike->object().getComponentsInChildren<RigidBody>()) return b->position().x;
  return 0;
}
}  // namespace

// Restarts the callout's timer, so a split that comes while another is showing replaces it and
// gets the full time. A gap of exactly 0 takes the ahead colour.
void GhostSplits::showSplit(std::int64_t centis) {
  lastSplit_ = centis;
  ++splits_;
  shownFor_ = showSeconds;
  if (Text* t = splitText.get()) {
    t->setText(trials::formatGap(centis));
    t->color = centis <= 0 ? kAhead : kBehind;
    t->object().setActive(true);
  }
}

void GhostSplits::newAttempt() {
  lastPoint_ = nullptr;
  // Forgetting the ghost makes the next onFrame build the timeline again even if the replay
  // pointer is the same.
  ghostFor_ = nullptr;
  timeline_ = {};
  lastSplit_.reset();
  finishShown_ = false;
  shownFor_ = 0;
  if (Text* t = splitText.get()) t->object().setActive(false);
  if (Text* t = gapText.get()) t->object().setActive(false);
}

void GhostSplits::onFrame() {
  const RunReplays* replays = engine().findSystem<RunReplays>();
  const Replay* ghost = replays ? replays->ghostRun() : nullptr;
  // Reading the poses walks the whole run, so it is done only when the pointer changes.
  if (ghost != ghostFor_) {
    ghostFor_ = ghost;
    timeline_ = ghost ? trials::GhostTimeline(*ghost) : trials::GhostTimeline();
  }
  const trials::RideClock* clock = engine().findSystem<trials::RideClock>();
  // The countdown runs before the early return below, so a callout still goes away when the ghost
  // or the clock is gone.
  if (shownFor_ > 0) {
    shownFor_ -= engine().time().realDeltaTime;
    if (shownFor_ <= 0)
      if (Text* t = splitText.get()) t->object().setActive(false);
  }
  const bool on = engine().settings().getInt(trials::kGhostGapKey, 1) != 0;
  Text* gap = gapText.get();
  if (timeline_.empty() || !clock) {
    if (gap && gap->object().activeSelf()) gap->object().setActive(false);
    return;
  }
  const std::int64_t now = clock->centis();
  // A checkpoint passed: the split where the rider is, against the ghost at the same place.
  const Object* point = Checkpoint::lastPoint.get();
  if (point != lastPoint_) {
    // The point is remembered even while the clock is not running, so its split does not turn up
    // late.
    lastPoint_ = point;
    if (point && clock->running())
      if (auto g = timeline_.centisAtX(bikeX())) showSplit(now - *g);
  }
  // Shown once per attempt, and only against a ghost that finished. It uses the time of the
  // recorded finish, not the clock's reading in this frame.
  if (!finishShown_ && trials::lastFinish() && timeline_.finishCentis() > 0) {
    finishShown_ = true;
    showSplit(trials::lastFinish()->centis - timeline_.finishCentis());
  }
  if (gap) {
    std::optional<std::int64_t> g;
    // g stays empty when the setting is off, the clock is not running or the ghost never got to
    // this x, and the text is hidden in each case.
    if (on && clock->running()) g = timeline_.centisAtX(bikeX());
    gap->object().setActive(g.has_value());
    if (g) {
      // At 1234 against the ghost's 1300 d is -66, shown as "GHOST -0.66" in green.
      const std::int64_t d = now - *g;
      gap->setText("GHOST " + trials::formatGap(d));
      gap->color = d <= 0 ? kAhead : kBehind;
    }
  }
}

}  // namespace sl::game

namespace sl::game {

SL_REGISTER_COMPONENT(GhostGapSwitch) { reg.op("toggle", &GhostGapSwitch::toggle); }

void GhostGapSwitch::onEnable() { refresh(); }

void GhostGapSwitch::toggle() {
  Settings& s = engine().settings();
  // A key not yet stored reads as 1, so the first toggle turns the gap off. The default has to
  // match the one in onFrame and refresh.
  s.setInt(trials::kGhostGapKey, s.getInt(trials::kGhostGapKey, 1) != 0 ? 0 : 1);
  refresh();
}

void GhostGapSwitch::refresh() {
  const bool on = engine().settings().getInt(trials::kGhostGapKey, 1) != 0;
  if (Button* b = object().getComponent<Button>())
    if (Object* m = b->marker()) m->setActive(on);
  if (Object* l = object().transform().find("Label"))
    if (Text* t = l->getComponent<Text>()) t->setText(std::string("GHOST GAP") + (on ? "\nON" : "\nOFF"));
}

}  // namespace sl::game
