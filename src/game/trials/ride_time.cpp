/*
 * Holds the arithmetic of ride times: step counts to centiseconds, centiseconds to text, and times
 * to medals. Times are whole centiseconds throughout, so records, ghosts and medal targets compare
 * exactly.
 */
#include "game/trials/ride_time.h"

#include <cmath>
#include <cstdio>

namespace sl::game::trials {

std::string formatRideTime(std::int64_t centis) {
  if (centis < 0) centis = 0;
  // 5514 gives 0 minutes, 55 seconds and 14 hundredths: "00:55.14".
  const std::int64_t minutes = centis / 6000, seconds = centis / 100 % 60, cc = centis % 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld.%02lld", static_cast<long long>(minutes),
                static_cast<long long>(seconds), static_cast<long long>(cc));
  return buf;
}

std::string formatGap(std::int64_t centis) {
  // The sign is printed separately because -66 / 100 is 0 and would lose it. -124 gives "-1.24",
  // and 0 gives "+0.00".
  const std::int64_t a = centis < 0 ? -centis : centis;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%lld.%02lld", centis < 0 ? '-' : '+', static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return buf;
}

std::int64_t stepsToCentis(std::int64_t steps, float stepSeconds) {
  // The step length is a float near a whole number of milliseconds (0.02f is 0.0199999996):
  // rounding keeps a count of steps an exact count of centiseconds.
  return std::llround(static_cast<double>(steps) * static_cast<double>(stepSeconds) * 100.0);
}

// A race counts the steps with bit 2 set. Other rides count the steps without bit 1, but only once
// a held step has been seen: game values 0, 1, 1, 0, 0 count 2. A later hold pauses the count and
// does not restart it.
std::int64_t rideSteps(const Replay& run) {
  bool race = false;
  if (auto it = run.header.settings.find("Mode"); it != run.header.settings.end()) race = it->second != "0";
  std::int64_t n = 0;
  bool held = false, going = false;
  for (const StepInput& s : run.steps) {
    if (race) {
      if (s.game & 2) ++n;
      continue;
    }
    if (s.game & 1) {
      held = true;
    } else if (held || going) {
      going = true;
      ++n;
    }
  }
  return n;
}

const char* medalName(Medal m) {
  switch (m) {
    case Medal::Bronze: return "BRONZE";
    case Medal::Silver: return "SILVER";
    case Medal::Gold: return "GOLD";
    case Medal::Platinum: return "PLATINUM";
    case Medal::None: break;
  }
  return "";
}

std::int64_t MedalTimes::target(Medal m) const {
  switch (m) {
    case Medal::Bronze: return bronze;
    case Medal::Silver: return silver;
    case Medal::Gold: return gold;
    case Medal::Platinum: return platinum;
    case Medal::None: break;
  }
  return 0;
}

MedalTimes medalTimesForProof(std::int64_t proof) {
  // Integer arithmetic, so the content tool (Python) gets the very same figures.
  MedalTimes t;
  // Platinum rounds down, while the + 99 rounds silver and bronze up. A proof of 5514 gives 5348,
  // 5514, 6066 and 7169.
  t.platinum = proof * 97 / 100;
  t.gold = proof;
  t.silver = (proof * 110 + 99) / 100;
  t.bronze = (proof * 130 + 99) / 100;
  return t;
}

Medal medalFor(std::int64_t centis, const MedalTimes& t) {
  if (!t.valid() || centis <= 0) return Medal::None;
  // Goes from the strictest target to the loosest, so the first match is the best medal. A time
  // equal to the target earns it.
  for (Medal m : {Medal::Platinum, Medal::Gold, Medal::Silver, Medal::Bronze})
    if (centis <= t.target(m)) return m;
  return Medal::None;
}

NextMedal nextMedal(std::int64_t centis, const MedalTimes& t) {
  const Medal earned = medalFor(centis, t);
  if (!t.valid() || earned == Medal::Platinum) return {};
  // Relies on the Medal values rising by one from None through Bronze, Silver and Gold to
  // Platinum.
  const Medal next = static_cast<Medal>(static_cast<int>(earned) + 1);
  // The second value is the time still to gain: 5600 against a gold of 5514 gives 86.
  return {next, centis - t.target(next)};
}

}  // namespace sl::game::trials
