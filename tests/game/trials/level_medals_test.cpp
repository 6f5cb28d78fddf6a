// Every shipped level carries its medal times, and they are what the rule gives for the level's
// proof ride as it is now: a re-recorded proof without a re-run of tools/levels/medals.py fails
// here. The proof earns gold or better; a ride 20 % slower still earns bronze.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/trials/race_medals.h"
#include "game/trials/ride_time.h"

namespace sl::game::trials {
namespace {

namespace fs = std::filesystem;
const fs::path kLevels = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels";

TEST(LevelMedals, EveryShippedLevelHoldsTheRulesTimesForItsProof) {
  int levels = 0;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d", n);
    const fs::path file = kLevels / (std::string(name) + ".json");
    if (!fs::exists(file)) break;
    ++levels;
    SCOPED_TRACE(name);
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in);
    const nlohmann::json* stored = nullptr;
    for (const auto& c : doc.at("objects").at(0).at("components"))
      if (c.value("type", "") == "LevelMedals") stored = &c;
    ASSERT_NE(stored, nullptr) << "no medal times; run python3 tools/levels/medals.py";
    const MedalTimes kept{stored->at("bronze").get<std::int64_t>(), stored->at("silver").get<std::int64_t>(),
                          stored->at("gold").get<std::int64_t>(), stored->at("platinum").get<std::int64_t>()};

    const Replay proof = Replay::load((kLevels / "proofs" / (std::string(name) + ".slreplay")).string());
    const std::int64_t p = stepsToCentis(rideSteps(proof), proof.header.fixedDeltaTime);
    ASSERT_GT(p, 1000) << "a proof ride of " << p << " cs";
    EXPECT_EQ(kept, medalTimesForProof(p)) << "stale medal times; run python3 tools/levels/medals.py";

    EXPECT_GE(medalFor(p, kept), Medal::Gold);
    EXPECT_EQ(medalFor(p * 120 / 100, kept), Medal::Bronze);
    EXPECT_LT(kept.platinum, p);  // platinum asks for better than the proof
  }
  EXPECT_GE(levels, 12);
}

// The race levels have no proof ride: their pace is the opponent's fastest ride, ridden now on
// the real level. The times file the content tools read must be that ride's, and each race level
// must hold the rule's targets for it: the pace earns gold, a ride 20 % slower bronze.
TEST(LevelMedals, EveryRaceLevelHoldsTheRulesTimesForItsOpponentsPace) {
  std::ifstream timesIn(kLevels / "race" / "opponent_times.json");
  ASSERT_TRUE(timesIn) << "no assets/levels/race/opponent_times.json; run build/tools/race_opponent_times";
  const nlohmann::json measured = nlohmann::json::parse(timesIn);
  int levels = 0;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "race_%02d", n);
    const fs::path file = kLevels / "race" / (std::string(name) + ".json");
    if (!fs::exists(file)) break;
    ++levels;
    SCOPED_TRACE(name);
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in);
    const nlohmann::json* stored = nullptr;
    for (const auto& c : doc.at("objects").at(0).at("components"))
      if (c.value("type", "") == "LevelMedals") stored = &c;
    ASSERT_NE(stored, nullptr) << "no medal times; run python3 tools/race/race_content.py";
    const MedalTimes kept{stored->at("bronze").get<std::int64_t>(), stored->at("silver").get<std::int64_t>(),
                          stored->at("gold").get<std::int64_t>(), stored->at("platinum").get<std::int64_t>()};
    ASSERT_TRUE(measured.contains(name));
    const std::int64_t pace = measured.at(name).get<std::int64_t>();
    EXPECT_EQ(kept, medalTimesForProof(pace)) << "stale medal times; run python3 tools/race/race_content.py";

    const std::int64_t now = raceMedalPace(n);
    ASSERT_GT(now, 1000) << "the opponent's fastest ride is " << now << " cs";
    EXPECT_EQ(now, pace) << "the opponent rides differently now; run build/tools/race_opponent_times";
    EXPECT_EQ(medalFor(now, kept), Medal::Gold);
    EXPECT_EQ(medalFor(now * 120 / 100, kept), Medal::Bronze);
    EXPECT_EQ(medalFor(now * 135 / 100, kept), Medal::None);
  }
  EXPECT_GE(levels, 11);
}

}  // namespace
}  // namespace sl::game::trials
