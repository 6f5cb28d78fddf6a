// The records a level keeps in the settings store: five best finished runs ranked by time,
// ties broken by score and then by who set it first; the best time and medal only improve; a
// damaged or hostile value costs the records, never the game.
#include <gtest/gtest.h>

#include <memory>

#include "engine/settings/settings.h"
#include "game/trials/trial_records.h"
#include "support/process.h"

namespace sl::game::trials {
namespace {

TEST(TrialRecords, RankingAndTies) {
  std::vector<RunRecord> r;
  struct Step {
    RunRecord run;
    int rank;
  } steps[] = {
      {{5000, 100, 0, 10}, 0},                          // first run
      {{4000, 50, 1, 11}, 0},                           // faster: on top
      {{5000, 100, 2, 12}, 2},                          // same time and score as the 10 s run: below it
      {{5000, 300, 3, 13}, 1},                          // same time, higher score: above both
      {{9000, 0, 0, 14}, 4},   {{9500, 0, 0, 15}, -1},  // sixth and slowest: not kept
      {{4500, 0, 4, 16}, 1},                            // pushes the 9000 off the list
  };
  for (const Step& s : steps) EXPECT_EQ(insertRecord(r, s.run), s.rank) << s.run.dateSec;
  ASSERT_EQ(r.size(), 5u);
  const std::int64_t dates[] = {11, 16, 13, 10, 12};
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].dateSec, dates[i]) << i;
  // The text form reads back as the same list.
  EXPECT_EQ(decodeRecords(encodeRecords(r), "test"), r);
}

TEST(TrialRecords, DamagedTextKeepsWhatReads) {
  struct Case {
    const char* text;
    std::size_t kept;
  } cases[] = {
      {"", 0},
      {"5000 10 0 1", 1},
      {"5000 10 0 1;garbage;4000 5 1 2", 2},                   // the bad entry goes, the rest stay (ranked)
      {"0 10 0 1", 0},                                         // no time
      {"-5 10 0 1", 0},                                        // negative time
      {"360001 10 0 1", 0},                                    // past an hour
      {"5000 99999999999 0 1", 0},                             // score outside 32 bits
      {"5000 10 100 1", 0},                                    // no such bike
      {"5000 10 0 1 7", 0},                                    // a field too many
      {"5000 10 0", 0},                                        // a field short
      {"5000  10 0 1", 0},                                     // not the writer's layout
      {"1 1 0 1;2 1 0 1;3 1 0 1;4 1 0 1;5 1 0 1;6 1 0 1", 5},  // more than five: the first five
  };
  for (const Case& c : cases) EXPECT_EQ(decodeRecords(c.text, "test").size(), c.kept) << c.text;
  const auto sorted = decodeRecords("9000 0 0 1;3000 0 0 2", "test");
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].centis, 3000);
  EXPECT_TRUE(decodeRecords(std::string(100000, '1'), "test").empty());  // hostile length
}

TEST(TrialRecords, BestTimeAndMedalOnlyImproveAndSurviveAReopen) {
  const std::string dir = sl::test::tempDir("records");
  const MedalTimes t = medalTimesForProof(5000);  // platinum 48.50, gold 50, silver 55, bronze 65
  {
    auto s = Settings::open(dir);
    FinishResult a = recordFinish(*s, "stunt 1", {5400, 10, 0, 1}, &t);
    EXPECT_EQ(a.medal, Medal::Silver);
    EXPECT_EQ(a.next.medal, Medal::Gold);
    EXPECT_EQ(a.next.shortBy, 400);
    EXPECT_EQ(a.previousBest, 0);
    FinishResult b = recordFinish(*s, "stunt 1", {6000, 10, 0, 2}, &t);  // slower: bronze
    EXPECT_EQ(b.medal, Medal::Bronze);
    EXPECT_EQ(b.bestMedal, Medal::Silver);
    EXPECT_EQ(b.best, 5400);
    EXPECT_EQ(b.rank, 1);
    recordFinish(*s, "stunt 2", {4000, 10, 0, 3}, nullptr);  // a level without times: no medal
  }
  auto s = Settings::open(dir);
  EXPECT_EQ(bestTime(*s, "stunt 1"), 5400);
  EXPECT_EQ(bestMedal(*s, "stunt 1"), Medal::Silver);
  EXPECT_EQ(loadRecords(*s, "stunt 1").size(), 2u);
  EXPECT_EQ(bestTime(*s, "stunt 2"), 4000);
  EXPECT_EQ(bestMedal(*s, "stunt 2"), Medal::None);
}

TEST(TrialRecords, ValuesOfTheWrongTypeOrRangeReadAsNothingKept) {
  auto s = Settings::inMemory();
  s->setString(bestTimeKey("stunt 1"), "fast");
  s->setInt(bestMedalKey("stunt 1"), 9);
  s->setInt(recordsKey("stunt 1"), 5);
  s->setInt(bestTimeKey("stunt 2"), -30);
  EXPECT_EQ(bestTime(*s, "stunt 1"), 0);
  EXPECT_EQ(bestMedal(*s, "stunt 1"), Medal::None);
  EXPECT_TRUE(loadRecords(*s, "stunt 1").empty());
  EXPECT_EQ(bestTime(*s, "stunt 2"), 0);
  // A finish over them writes good values again.
  const MedalTimes t = medalTimesForProof(5000);
  const FinishResult r = recordFinish(*s, "stunt 1", {4800, 1, 0, 1}, &t);
  EXPECT_EQ(r.medal, Medal::Platinum);
  EXPECT_EQ(bestTime(*s, "stunt 1"), 4800);
  EXPECT_EQ(bestMedal(*s, "stunt 1"), Medal::Platinum);
  EXPECT_EQ(loadRecords(*s, "stunt 1").size(), 1u);
}

}  // namespace
}  // namespace sl::game::trials
