/*
 * Plays a race level without a player to time its computer opponent, and takes the quickest finish
 * over three difficulties as the level's pace. Each difficulty gets a CourseRide of its own. A
 * level without a race manager or an opponent throws, and raceMedalPace lets that through.
 */
#include "game/trials/race_medals.h"

#include <cmath>
#include <memory>

#include "engine/core/object.h"
#include "game/race/opponent_rider.h"
#include "game/race/race_manager.h"
#include "game/race/race_rules.h"
#include "game/stunt/course/course_ride.h"

namespace sl::game::trials {

OpponentRun rideRaceOpponent(int level, int difficulty, const std::string& assetsDir, double maxSeconds) {
  CourseRideOptions o;
  o.level = level;
  o.frameTime = 0.02;
  o.assetsDir = assetsDir;
  // The single-player race, rated already (a completion shows the result, not the rate-us).
  o.settings = {{"Mode", 2},        {"Deficulti_Level", difficulty}, {"Season_Level", 0}, {"RemoteConfigCheck", 1},
                {"RatedByUser", 1}, {"Levels Unlocked", level}};
  CourseRide ride(o, nullptr);
  Gameplay_Script_Handler* race = Gameplay_Script_Handler::gsh.get();
  if (!race) throw std::runtime_error("race level " + std::to_string(level) + ": the scene has no race manager");
  // Through the countdown; the engine button the player would press starts the racers.
  while (ride.time() < 3.2) ride.frame();
  if (!race->raceStarted()) race->StartEngine();
  LevelViewModel_Handler* lv = race->returnCurrentLevelViewModel();
  Object* who = lv ? lv->opponentPlayer.get() : nullptr;
  OpponentRider* rider = who ? who->getComponent<OpponentRider>() : nullptr;
  if (!rider) throw std::runtime_error("race level " + std::to_string(level) + " has no opponent");
  // Counted from here, so the countdown does not use up maxSeconds.
  const double until = ride.time() + maxSeconds;
  while (!rider->finished() && ride.time() < until) ride.frame();
  OpponentRun out;
  out.finished = rider->finished();
  // Rounded, as a product such as 2755.9999 must not lose a centisecond. The value counts only
  // when finished is set.
  out.centis = static_cast<std::int64_t>(std::llround(rider->finishTime() * 100.0));
  out.crashes = rider->crashes();
  return out;
}

std::int64_t raceMedalPace(int level, const std::string& assetsDir) {
  std::int64_t best = 0;
  for (int difficulty : {0, 1, 2}) {
    const OpponentRun run = rideRaceOpponent(level, difficulty, assetsDir);
    // 0 means no finish so far, so the first finished ride is taken whatever its time. Times of
    // 5600, 5400 and 5900 give 5400.
    if (run.finished && (best == 0 || run.centis < best)) best = run.centis;
  }
  return best;
}

}  // namespace sl::game::trials
