/*
 * Connects the timed-run data to scene objects. LevelMedals publishes the active level's targets
 * through its static `current`, which finishStuntRide reads at the finish. RideClockLabel follows
 * the running clock, while TrialResultCard and LevelStripBest fill in their text only when
 * enabled, the first from the last finish and the second from the settings store.
 */
#include "game/trials/trials_widgets.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/trials/ride_clock.h"
#include "game/trials/trial_records.h"
#include "game/trials/trials_flow.h"

namespace sl::game {

namespace trials {
// The rows are indexed by the enum's value, None first and Platinum last, so a new medal needs its
// row at the matching position.
Color medalColor(Medal m) {
  // The medal's own colour; no medal in a soft grey.
  static const Color kColors[] = {{0.78f, 0.82f, 0.9f, 1},
                                  {0.85f, 0.55f, 0.3f, 1},
                                  {0.82f, 0.85f, 0.9f, 1},
                                  {1.0f, 0.82f, 0.25f, 1},
                                  {0.6f, 0.95f, 1.0f, 1}};
  return kColors[static_cast<int>(m)];
}
}  // namespace trials

SL_REGISTER_COMPONENT(LevelMedals) {
  reg.field("bronze", &LevelMedals::bronze)
      .field("silver", &LevelMedals::silver)
      .field("gold", &LevelMedals::gold)
      .field("platinum", &LevelMedals::platinum);
}

// All four targets must be set: valid() asks for platinum above 0, so a component left at its
// defaults throws here.
void LevelMedals::onFieldsApplied() {
  if (!times().valid())
    throw ContentError("object \"" + object().path() +
                       "\", LevelMedals: expected 0 < platinum <= gold <= silver <= bronze (centiseconds), found " +
                       std::to_string(platinum) + ", " + std::to_string(gold) + ", " + std::to_string(silver) + ", " +
                       std::to_string(bronze));
}

void LevelMedals::onEnable() { current = refAs<LevelMedals>(); }

void LevelMedals::onDestroy() {
  // Only the current holder clears the reference. When the next level's root is enabled before the
  // old one is destroyed, `current` already points at the new one and must survive.
  if (current.get() == this) current.reset();
}

SL_REGISTER_COMPONENT(RideClockLabel) {}

void RideClockLabel::onLateFrame() {
  const auto* clock = engine().findSystem<trials::RideClock>();
  Text* t = object().getComponent<Text>();
  if (!clock || !t) return;
  std::string s = trials::formatRideTime(clock->centis());
  // The text is set only when the formatted string differs, so a standing clock causes no updates.
  if (t->text != s) t->setText(std::move(s));
}

SL_REGISTER_COMPONENT(TrialResultCard) {
  reg.field("timeLine", &TrialResultCard::timeLine)
      .field("medalLine", &TrialResultCard::medalLine)
      .field("nextLine", &TrialResultCard::nextLine);
}

void TrialResultCard::onEnable() {
  const auto& r = trials::lastFinish();
  auto set = [](const Ref<Text>& t, const std::string& s) {
    // A line whose reference is unset is skipped, so a card may leave some out.
    if (Text* p = t.get()) p->setText(s);
  };
  set(timeLine, r ? trials::timeLine(*r) : std::string());
  set(medalLine, r ? trials::medalLine(*r) : std::string());
  set(nextLine, r ? trials::nextMedalLine(*r) : std::string());
  // With no finished ride the lines are emptied and the medal line keeps the colour it had.
  if (Text* m = medalLine.get(); m && r) m->color = trials::medalColor(r->medal);
}

}  // namespace sl::game

namespace sl::game {

SL_REGISTER_COMPONENT(LevelStripBest) {
  reg.field("level", &LevelStripBest::level).field("race", &LevelStripBest::race);
}

void LevelStripBest::onEnable() {
  Text* t = object().getComponent<Text>();
  if (!t) return;
  const Settings& s = engine().settings();
  // This uses the numbered key, not playedStuntLevelKey, so the button shows the shipped level's
  // bests even while a player's own level is active.
  const std::string key = race ? trials::raceLevelKey(level) : trials::stuntLevelKey(level);
  const std::int64_t best = trials::bestTime(s, key);
  const trials::Medal medal = trials::bestMedal(s, key);
  std::string line;
  // The time decides whether anything is shown: with no usable best time the line stays empty,
  // whatever medal is stored.
  if (best > 0) {
    line = trials::formatRideTime(best);
    if (medal != trials::Medal::None) line = std::string(trials::medalName(medal)) + "  " + line;
  }
  t->setText(line);
  t->color = trials::medalColor(medal);
}

}  // namespace sl::game
