#pragma once
// What everything pays and costs, in one place: the level rewards, the medal bonuses and the
// bike prices. docs/economy.md explains the numbers; the rewards and the garage read them here.
#include <array>
#include <string>

namespace sl {
class Settings;
}

namespace sl::game::economy {

struct LevelPay {
  int first;   // the first finish (a race: the first win) of the level
  int repeat;  // every finish after it
};

inline constexpr int kBikes = 5;
inline constexpr int kStuntLevels = 12;
inline constexpr int kRaceLevels = 11;

// Garage index order; the first bike is owned from the start.
inline constexpr std::array<int, kBikes> kBikePrices{0, 2500, 5000, 9000, 15000};

// Later levels are longer and harder, so they pay a little more per finish.
inline constexpr std::array<LevelPay, kStuntLevels> kStuntPay{{{400, 200},
                                                               {440, 215},
                                                               {480, 230},
                                                               {520, 245},
                                                               {560, 260},
                                                               {600, 275},
                                                               {640, 290},
                                                               {680, 305},
                                                               {720, 320},
                                                               {760, 335},
                                                               {800, 350},
                                                               {840, 365}}};
inline constexpr std::array<LevelPay, kRaceLevels> kRacePay{{{400, 200},
                                                             {440, 215},
                                                             {480, 230},
                                                             {520, 245},
                                                             {560, 260},
                                                             {600, 275},
                                                             {640, 290},
                                                             {680, 305},
                                                             {720, 320},
                                                             {760, 335},
                                                             {800, 350}}};

// Paid once per level for each medal the first time it is earned, by medal rank
// (0 none, 1 bronze .. 4 platinum). A ride that jumps several medals is paid each of them.
inline constexpr std::array<int, 5> kMedalBonus{0, 100, 200, 350, 500};

// The two-player race is played for fun beside the levels: a win pays about what a repeated
// race does, and second place takes nothing (the rival sits at the same device).
inline constexpr int kTwoPlayerWin = 300;
inline constexpr int kTwoPlayerSecond = 0;

// The garage's rewarded videos: one watched to the end, and the smaller one for the ad shown.
inline constexpr int kGarageVideoWatched = 500;
inline constexpr int kGarageAdShown = 200;

// The price of garage bike `index`; 0 outside the garage (nothing to pay for).
int bikePrice(int index);

// What a finish of stunt / race level `level` (1-based) pays; a level past the table pays as
// the last one, one below it as the first.
int stuntFinishPay(int level, bool first);
int raceWinPay(int level, bool first);

// The medal bonuses for going from best medal `before` to `after` (ranks 0..4; nothing when
// `after` is no better).
int medalBonus(int before, int after);

// The store keys that remember what a level has already paid: "xp paid stunt 3" holds 0 for
// nothing yet, 1 for the first finish, 1 + rank for the best medal paid.
std::string stuntPaidKey(int level);
std::string racePaidKey(int level);

// Credits a finished stunt ride of `level` that earned medal rank `medal` (0 none) and returns
// what it paid: the first-finish or repeat pay and the bonus of each medal not paid before.
int payStuntFinish(Settings& settings, int level, int medal);
// Credits a won race of `level` and returns what it paid.
int payRaceWin(Settings& settings, int level);

}  // namespace sl::game::economy
