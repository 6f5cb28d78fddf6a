#include "game/state/economy.h"

#include <algorithm>

#include "engine/settings/settings.h"
#include "game/state/progress.h"

namespace sl::game::economy {
namespace {

template <std::size_t N>
const LevelPay& payOf(const std::array<LevelPay, N>& table, int level) {
  return table[static_cast<std::size_t>(std::clamp(level, 1, static_cast<int>(N)) - 1)];
}

// The kept paid-state read as the store may hold anything: out of range counts as nothing paid
// below 0 and as everything paid above the top.
int paidState(int stored) { return std::clamp(stored, 0, static_cast<int>(kMedalBonus.size())); }

}  // namespace

int bikePrice(int index) {
  if (index < 0 || index >= kBikes) return 0;
  return kBikePrices[static_cast<std::size_t>(index)];
}

int stuntFinishPay(int level, bool first) {
  const LevelPay& p = payOf(kStuntPay, level);
  return first ? p.first : p.repeat;
}

int raceWinPay(int level, bool first) {
  const LevelPay& p = payOf(kRacePay, level);
  return first ? p.first : p.repeat;
}

int medalBonus(int before, int after) {
  const int top = static_cast<int>(kMedalBonus.size()) - 1;
  int sum = 0;
  for (int m = std::clamp(before, 0, top) + 1; m <= std::clamp(after, 0, top); ++m)
    sum += kMedalBonus[static_cast<std::size_t>(m)];
  return sum;
}

// Held to the table's levels, so a damaged level number cannot spread keys through the store.
std::string stuntPaidKey(int level) { return "xp paid stunt " + std::to_string(std::clamp(level, 1, kStuntLevels)); }
std::string racePaidKey(int level) { return "xp paid race " + std::to_string(std::clamp(level, 1, kRaceLevels)); }

int payStuntFinish(Settings& settings, int level, int medal) {
  // Judged and marked in one transaction on the stored state, so a result is paid once even
  // when a second game shares the data folder.
  int before = 0;
  const int after = settings.updateInt(stuntPaidKey(level), 0, [&](int stored) {
    before = paidState(stored);
    return std::max(before, 1 + std::clamp(medal, 0, static_cast<int>(kMedalBonus.size()) - 1));
  });
  const int pay = stuntFinishPay(level, before == 0) + medalBonus(std::max(0, before - 1), after - 1);
  creditXp(settings, pay);
  return pay;
}

int payRaceWin(Settings& settings, int level) {
  int before = 0;
  settings.updateInt(racePaidKey(level), 0, [&](int stored) {
    before = std::clamp(stored, 0, 1);
    return 1;
  });
  const int pay = raceWinPay(level, before == 0);
  creditXp(settings, pay);
  return pay;
}

}  // namespace sl::game::economy
