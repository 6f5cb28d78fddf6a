/*
 * Builds a run record from the ride clock, score and bike at the finish, passes it to recordFinish
 * and holds the result for the complete dialog. The result and its level key sit in two statics
 * that finishRide sets and clearLastFinish empties. TrialResultCard reads the result once, when
 * enabled, so the ride must be finished before the dialog opens.
 */
#include "game/trials/trials_flow.h"

#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/trials/record_runs.h"
#include "game/trials/ride_clock.h"
#include "game/trials/trials_widgets.h"

namespace sl::game::trials {

namespace {
std::optional<FinishResult>& last() {
  static std::optional<FinishResult> r;
  return r;
}
std::string& lastLevel() {
  static std::string level;
  return level;
}
}  // namespace

namespace {
void finishRide(Engine& engine, const std::string& level, std::int32_t score, const MedalTimes* medals) {
  const RideClock* clock = engine.findSystem<RideClock>();
  // Without a ride clock nothing is recorded and the previous result stays.
  if (!clock) return;
  RunRecord run;
  run.centis = clock->centis();
  run.score = score;
  run.bike = GameConstant::vehicle_no;
  run.dateSec =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  last() = recordFinish(engine.settings(), level, run, medals);
  lastLevel() = level;
  log::info("timed run: " + level + " in " + formatRideTime(run.centis) +
            (last()->medal != Medal::None ? std::string(", ") + medalName(last()->medal) : std::string()));
}
}  // namespace

void finishStuntRide(Engine& engine) {
  const LevelMedals* medals = LevelMedals::current.get();
  const MedalTimes times = medals ? medals->times() : MedalTimes{};
  // level_no counts from 0 and the keys from 1, so level_no 2 records under "stunt 3". A null
  // medals pointer tells recordFinish that the level has no targets.
  finishRide(engine, playedStuntLevelKey(GameConstant::level_no + 1), Motorcycle_Controller::score,
             medals ? &times : nullptr);
}

void finishRaceRide(Engine& engine, int level, const MedalTimes* medals) {
  // A race scores no stunts: its records rank by time alone.
  finishRide(engine, raceLevelKey(level), 0, medals);
}

const std::optional<FinishResult>& lastFinish() { return last(); }
const std::string& lastFinishLevel() { return lastLevel(); }
void clearLastFinish() {
  last().reset();
  lastLevel().clear();
  resetKeptReplay();
}

std::string timeLine(const FinishResult& r) {
  std::string s = "TIME " + formatRideTime(r.centis);
  // Compared with the best before this run, since r.best already includes it. Equalling the old
  // best shows BEST, not NEW BEST.
  if (r.previousBest == 0 || r.centis < r.previousBest)
    s += "  \u00b7  NEW BEST";
  else
    s += "  \u00b7  BEST " + formatRideTime(r.best);
  return s;
}

std::string medalLine(const FinishResult& r) {
  if (!r.hasMedals) return "";
  if (r.medal == Medal::None) return "NO MEDAL";
  return std::string(medalName(r.medal)) + " MEDAL";
}

std::string nextMedalLine(const FinishResult& r) {
  if (!r.hasMedals || r.next.medal == Medal::None) return r.hasMedals ? "Fastest medal there is" : "";
  const std::int64_t c = r.next.shortBy;
  // The hundredths are padded by hand: 105 gives "1.05", where plain joining would give "1.5".
  return std::string(medalName(r.next.medal)) + " was " + std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") +
         std::to_string(c % 100) + " s away";
}

}  // namespace sl::game::trials
