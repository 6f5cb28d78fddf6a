// The economy on the real table and the real level files: prices climb, a mixed plan of normal
// play reaches every bike within the stated rides and hours, no action pays far above the rest
// per minute of play, and every result and medal is paid once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/settings/settings.h"
#include "game/state/economy.h"

namespace sl::game::economy {
namespace {

namespace fs = std::filesystem;
const fs::path kLevels = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels";

// Menus, countdown and the result dialog around each ride.
constexpr double kOverheadMinutes = 0.5;

nlohmann::json rootComponent(const fs::path& file, const char* type) {
  std::ifstream in(file);
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (const auto& c : doc.at("objects").at(0).at("components"))
    if (c.value("type", "") == type) return c;
  ADD_FAILURE() << file.filename() << " has no " << type;
  return {};
}

// A stunt ride at the pace of a first finish: the level's bronze time.
std::vector<double> stuntRideMinutes() {
  std::vector<double> out;
  for (int n = 1; n <= kStuntLevels; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", n);
    const nlohmann::json medals = rootComponent(kLevels / name, "LevelMedals");
    out.push_back(medals.value("bronze", 0) / 100.0 / 60.0 + kOverheadMinutes);
  }
  return out;
}

// The race manager's "timeAllow" in the race scene, wherever it sits.
const nlohmann::json* findAllowances(const nlohmann::json& node) {
  if (node.is_object()) {
    if (auto it = node.find("timeAllow"); it != node.end()) return &*it;
  }
  if (node.is_structured())
    for (const auto& child : node)
      if (const nlohmann::json* found = findAllowances(child)) return found;
  return nullptr;
}

// A race ride as long as the level allows.
std::vector<double> raceRideMinutes() {
  std::ifstream in(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "scenes" / "Level1.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  const nlohmann::json* allow = findAllowances(scene);
  std::vector<double> out;
  if (!allow) {
    ADD_FAILURE() << "the race scene has no time allowances";
    return out;
  }
  for (const auto& seconds : *allow) out.push_back(seconds.get<double>() / 60.0 + kOverheadMinutes);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(kRaceLevels)) << "a race level without its row in the table";
  return out;
}

TEST(Economy, TheShippedLevelsAreTheOnesTheTableCovers) {
  EXPECT_TRUE(fs::exists(kLevels / "level_12.json"));
  EXPECT_FALSE(fs::exists(kLevels / "level_13.json")) << "a new stunt level needs its row in the table";
  EXPECT_TRUE(fs::exists(kLevels / "race" / "race_11.json"));
  EXPECT_FALSE(fs::exists(kLevels / "race" / "race_12.json")) << "a new race level needs its row in the table";
}

TEST(Economy, PricesClimbAndTheFirstBikeIsFree) {
  EXPECT_EQ(bikePrice(0), 0);
  for (int i = 1; i < kBikes; ++i) EXPECT_GT(bikePrice(i), bikePrice(i - 1)) << "bike " << i + 1;
  for (int outside : {-1, kBikes, 1000}) EXPECT_EQ(bikePrice(outside), 0) << outside;
  for (int n = 1; n <= kStuntLevels; ++n) EXPECT_GT(stuntFinishPay(n, true), stuntFinishPay(n, false)) << n;
  for (int n = 1; n <= kRaceLevels; ++n) EXPECT_GT(raceWinPay(n, true), raceWinPay(n, false)) << n;
}

// The plan a normal player follows: every level in order once (a first finish takes two rides,
// at bronze pace), then rounds over all levels where each stunt ride earns the next medal (a
// medal m rides: silver two, gold three, platinum four) and each race is won again. Bikes are
// bought in order the moment the balance allows.
TEST(Economy, AMixedPlanReachesEveryBikeWithinItsStatedRidesAndHours) {
  const std::vector<double> stunt = stuntRideMinutes(), race = raceRideMinutes();
  ASSERT_EQ(stunt.size(), static_cast<std::size_t>(kStuntLevels));
  // Rides by which bike 2..5 is bought; the last within four hours of play.
  const int kWithinRides[kBikes] = {0, 14, 30, 60, 120};
  constexpr double kWithinMinutes = 240.0;

  auto s = Settings::inMemory();
  int rides = 0, next = 1;
  double minutes = 0;
  std::vector<int> boughtAt(kBikes, -1);
  auto ride = [&](int count, double each) {
    rides += count;
    minutes += count * each;
    while (next < kBikes && s->getInt("XP", 0) >= bikePrice(next)) {
      s->addInt("XP", -bikePrice(next));
      boughtAt[static_cast<std::size_t>(next)] = rides;
      if (next == kBikes - 1) {
        EXPECT_LE(minutes, kWithinMinutes) << "the last bike after " << minutes << " min";
      }
      ++next;
    }
  };
  for (int n = 1; n <= kStuntLevels; ++n) {
    payStuntFinish(*s, n, 1);
    ride(2, stunt[static_cast<std::size_t>(n - 1)]);
    if (n <= kRaceLevels) {
      payRaceWin(*s, n);
      ride(2, race[static_cast<std::size_t>(n - 1)]);
    }
  }
  for (int round = 1; next < kBikes && round < 50; ++round) {
    const int medal = std::min(4, 1 + round);
    for (int n = 1; n <= kStuntLevels; ++n) {
      payStuntFinish(*s, n, medal);
      ride(round <= 3 ? medal : 1, stunt[static_cast<std::size_t>(n - 1)]);
    }
    for (int n = 1; n <= kRaceLevels; ++n) {
      payRaceWin(*s, n);
      ride(1, race[static_cast<std::size_t>(n - 1)]);
    }
  }
  for (int i = 1; i < kBikes; ++i) {
    EXPECT_GT(boughtAt[static_cast<std::size_t>(i)], 0) << "bike " << i + 1 << " never bought";
    EXPECT_LE(boughtAt[static_cast<std::size_t>(i)], kWithinRides[i]) << "bike " << i + 1;
  }
}

// Each thing a player can choose to do next, paid by the real functions and divided by the
// minutes it takes (as in the plan above): the best is at most twice the median, so neither
// grinding race 1 nor any other single action is the only sensible one.
TEST(Economy, TheBestPayingActionPerMinuteIsAtMostTwiceTheMedian) {
  const std::vector<double> stunt = stuntRideMinutes(), race = raceRideMinutes();
  struct Action {
    std::string name;
    double perMinute;
  };
  std::vector<Action> actions;
  for (int n = 1; n <= kStuntLevels; ++n) {
    auto s = Settings::inMemory();
    const double m = stunt[static_cast<std::size_t>(n - 1)];
    const std::string level = "stunt " + std::to_string(n);
    actions.push_back({level + " first finish", payStuntFinish(*s, n, 1) / (2 * m)});
    actions.push_back({level + " silver", payStuntFinish(*s, n, 2) / (2 * m)});
    actions.push_back({level + " gold", payStuntFinish(*s, n, 3) / (3 * m)});
    actions.push_back({level + " platinum", payStuntFinish(*s, n, 4) / (4 * m)});
    actions.push_back({level + " repeat", payStuntFinish(*s, n, 4) / m});
  }
  for (int n = 1; n <= kRaceLevels; ++n) {
    auto s = Settings::inMemory();
    const double m = race[static_cast<std::size_t>(n - 1)];
    const std::string level = "race " + std::to_string(n);
    actions.push_back({level + " first win", payRaceWin(*s, n) / (2 * m)});
    actions.push_back({level + " repeat", payRaceWin(*s, n) / m});
  }
  // The two-player race, on the two-racer tracks (race 10 and 11).
  actions.push_back({"two-player win", kTwoPlayerWin / race.at(9)});
  std::vector<double> rates;
  for (const Action& a : actions) rates.push_back(a.perMinute);
  std::sort(rates.begin(), rates.end());
  const double median = rates[rates.size() / 2];
  const auto best = std::max_element(actions.begin(), actions.end(),
                                     [](const Action& a, const Action& b) { return a.perMinute < b.perMinute; });
  EXPECT_LE(best->perMinute, 2.0 * median) << best->name << " pays " << best->perMinute << " XP/min, median " << median;
  // The grind is not a dead end either: the worst pays at least half the median.
  EXPECT_GE(rates.front(), 0.5 * median);
}

// A result is credited once; a medal bonus once per medal the level had not earned before,
// each medal of a jump paid; a damaged store entry never pays twice or takes away.
TEST(Economy, EachResultAndEachMedalIsPaidOnce) {
  const int first = stuntFinishPay(3, true), again = stuntFinishPay(3, false);
  const int bronze = kMedalBonus[1], silver = kMedalBonus[2], gold = kMedalBonus[3], platinum = kMedalBonus[4];
  struct Case {
    const char* name;
    int stored;  // "xp paid stunt 3" before, -1 absent
    std::vector<int> medals;
    std::vector<int> paid;
  };
  const Case cases[] = {
      {"first without a medal, then medals one by one",
       -1,
       {0, 1, 1, 2, 0, 4, 4},
       {first, again + bronze, again, again + silver, again, again + gold + platinum, again}},
      {"a first finish at gold pays every medal up to it",
       -1,
       {3, 2, 3},
       {first + bronze + silver + gold, again, again}},
      {"already paid up to silver", 3, {2, 3}, {again, again + gold}},
      {"a negative entry counts as nothing paid", -7, {1}, {first + bronze}},
      {"an entry past the top counts as all paid", 99, {4}, {again}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Settings::inMemory();
    if (c.stored != -1) s->setInt(stuntPaidKey(3), c.stored);
    s->setInt("XP", 1000);
    int total = 1000;
    for (std::size_t i = 0; i < c.medals.size(); ++i) {
      EXPECT_EQ(payStuntFinish(*s, 3, c.medals[i]), c.paid[i]) << "ride " << i + 1;
      total += c.paid[i];
      EXPECT_EQ(s->getInt("XP"), total) << "ride " << i + 1;
    }
    EXPECT_EQ(s->getInt(stuntPaidKey(4), 0), 0) << "another level is not touched";
  }
  auto s = Settings::inMemory();
  s->setString(racePaidKey(2), "not a number");
  EXPECT_EQ(payRaceWin(*s, 2), raceWinPay(2, true));
  EXPECT_EQ(payRaceWin(*s, 2), raceWinPay(2, false));
  EXPECT_EQ(payRaceWin(*s, 3), raceWinPay(3, true)) << "each race level has its own first win";
  EXPECT_EQ(s->getInt("XP"), raceWinPay(2, true) + raceWinPay(2, false) + raceWinPay(3, true));
  EXPECT_EQ(medalBonus(3, 1), 0) << "a worse medal pays nothing";
}

}  // namespace
}  // namespace sl::game::economy
