// The design rules on small profiles, each rule broken once beside a clean level, and on
// every shipped level; the checker program the level generator runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "game/levels/level_file.h"
#include "game/levels/level_profile.h"
#include "game/levels/level_rules.h"
#include "support/process.h"

namespace sl::game::levels {
namespace {

namespace fs = std::filesystem;
using test::Profile;

// Checks the level design rules against the shipped rule book. Each Case builds a level on demand
// from a shared clean opening, changes one thing, and names the set of rules that checkLevel must
// then report. The same check runs over the shipped level files, and further tests compare the
// rule book with the template folder and feed damaged rule text to its parser. The last suite
// writes levels to disk and runs the checker as a separate process through both of its entries.
// The rule book is loaded once, on first use, and shared from there.
const RuleBook& rules() {
  static const RuleBook r = test::shippedRules();
  return r;
}

// Run-up, a checkpoint, a ramp and a pit within the forest's limits, a bridged pit wider than
// the forest allows (a ladder spans it), a second checkpoint, a gate seen coming, the finish.
Profile cleanStart(int world) {
  Profile p(world, rules());
  p.flat(60).checkpoint().flat(30).ramp(25, 1.5).flat(6).pit(5, 0.5).flat(30);
  p.obstacle("ladder").flat(20).checkpoint().flat(25);
  return p;
}
// Takes the profile by value, so the gate and finish go onto a copy. Cases about the finish itself
// skip this helper and return p.level directly.
LevelData withEnd(Profile p) {
  p.obstacle("gate").flat(30).finish();
  return p.level;
}

struct Case {
  const char* name;
  // A function rather than a finished level: the list is built when the tests are registered, but
  // each level only when its own test runs.
  std::function<LevelData()> make;
  // A set, so several breaks of the same rule count once.
  std::set<Rule> broken;  // empty: clean
};

std::vector<Case> cases() {
  return {
      {"Clean", [] { return withEnd(cleanStart(0)); }, {}},
      {"ClimbTooSteepForTheForest",
       [] {
         Profile p = cleanStart(0);
         // The opening's own ramp(25, 1.5) passes in this world and ramp(34, 2) must not, so the
         // two bracket the forest's limit. The next case repeats the call in world 1, where it
         // must pass.
         p.ramp(34, 2).flat(60);
         return withEnd(p);
       },
       {Rule::Climb}},
      {"TheSameClimbKeepsTheDesertsLimit",
       [] {
         Profile p = cleanStart(1);
         p.ramp(34, 2).flat(60);
         return withEnd(p);
       },
       {}},
      {"GapTooWideForTheForest",
       [] {
         Profile p = cleanStart(0);
         // Only the width differs from the opening's pit(5, 0.5), which passes here, so the break
         // can come only from 7 against 5.
         p.pit(7, 0.5).flat(60);
         return withEnd(p);
       },
       {Rule::Gap}},
      {"TheSameGapKeepsTheDesertsLimit",
       [] {
         Profile p = cleanStart(1);
         p.pit(7, 0.5).flat(60);
         return withEnd(p);
       },
       {}},
      {"GapLandsAboveItsTakeOff",
       [] {
         Profile p = cleanStart(0);
         // The negative second argument puts the landing above the take-off. The width of 4 stays
         // under the 5 that already passes, which keeps Gap out of the result.
         p.pit(4, -0.4).flat(60);
         return withEnd(p);
       },
       {Rule::Landing}},
      {"DropFaceBeforeTheSnow",
       [] {
         Profile p = cleanStart(1);
         p.wallDown(3).flat(60);
         return withEnd(p);
       },
       {Rule::DropFace}},
      {"DropFaceInTheSnow",
       [] {
         Profile p = cleanStart(2);
         p.wallDown(3).flat(60);
         return withEnd(p);
       },
       {}},
      {"OneCheckpoint",
       [] {
         Profile p = cleanStart(0);
         // The opening places two checkpoints; dropping the last leaves one, with the ground
         // unchanged.
         p.level.checkpoints.pop_back();
         return withEnd(p);
       },
       {Rule::Checkpoints}},
      {"NoFinish",
       [] {
         Profile p = cleanStart(0);
         p.obstacle("gate").flat(60);
         return p.level;
       },
       {Rule::Finish}},
      {"FinishBeforeTheLastRunUpEnds",
       [] {
         Profile p = cleanStart(0);
         // No ground is added between the checkpoint and the finish, so the last run-up has no
         // length at all.
         p.obstacle("gate").flat(30).checkpoint().finish();
         return p.level;
       },
       {Rule::Finish}},
      {"CheckpointWithoutRunUp",
       [] {
         Profile p = cleanStart(0);
         // Only 12 of level ground separates this checkpoint from the ramp, where the opening
         // leaves 30 before its own.
         p.checkpoint().flat(12).ramp(20, 1).flat(60);
         return withEnd(p);
       },
       {Rule::CheckpointRunup}},
      {"CheckpointRightBeforeAnObstacle",
       [] {
         // Built from scratch to control the order of the gates: the first comes with 50 of
         // approach, so the one placed 5 after the last checkpoint is no longer a new kind and
         // must break only the run-up rule.
         Profile p(0, rules());
         p.flat(60)
             .checkpoint()
             .flat(25)
             .checkpoint()
             .obstacle("gate", 50)
             .flat(30)
             .checkpoint()
             .obstacle("gate", 5)
             .flat(30)
             .finish();
         return p.level;
       },
       {Rule::CheckpointRunup}},
      {"NewObstacleWithoutSight",
       [] {
         Profile p = cleanStart(0);
         p.ramp(20, 1).obstacle("glass_walls", 20).flat(40);
         return withEnd(p);
       },
       {Rule::ObstacleSight}},
      {"ObstacleOverLevelGroundWithoutItsPit",
       [] {
         Profile p = cleanStart(1);
         p.obstacle("pillar", 45, false).flat(40);
         return withEnd(p);
       },
       {Rule::ObstacleGround}},
      {"ObstacleInTheAir",
       [] {
         Profile p = cleanStart(0);
         p.obstacle("air_duct").flat(40);
         // Must run before withEnd, while the air duct is still the last object; afterwards back()
         // would be the gate.
         p.level.objects.back().y += 1.5;
         return withEnd(p);
       },
       {Rule::ObstacleGround}},
      {"TwoObstaclesMovingOnePart",
       [] {
         Profile p = cleanStart(0);
         // The opening already holds a ladder, so this second one is what makes two obstacles
         // share a moving part.
         p.obstacle("ladder").flat(40);
         return withEnd(p);
       },
       {Rule::MovingKind}},
      {"StartPastTheFinish",
       [] {
         LevelData l = withEnd(cleanStart(0));
         l.spawn.x = l.finish.x + 5;
         return l;
       },
       {Rule::Start}},
      {"StartInTheAir",
       [] {
         LevelData l = withEnd(cleanStart(0));
         l.spawn.y = 3;
         return l;
       },
       {Rule::Start}},
      {"StartAfterTheFirstCheckpoint",
       [] {
         LevelData l = withEnd(cleanStart(0));
         // The first checkpoint follows 60 of flat ground, so 70 lies just past it and still well
         // short of the finish.
         l.spawn.x = 70;
         return l;
       },
       {Rule::Start}},
      {"GroundGoingBack",
       [] {
         Profile p = cleanStart(0);
         p.to(-1, 0).flat(50);
         return withEnd(p);
       },
       {Rule::Ground}},
  };
}

class Rules : public ::testing::TestWithParam<Case> {};

TEST_P(Rules, BreaksExactlyTheRulesItShould) {
  const LevelData level = GetParam().make();
  const auto found = checkLevel(level, rules());
  std::set<Rule> kinds;
  std::string all;
  for (const RuleBreak& b : found) {
    kinds.insert(b.rule);
    all += std::string(ruleName(b.rule)) + ": " + b.message + "\n";
    EXPECT_FALSE(b.message.empty());
    // A break has to point at a place on the level, between the first and last ground points.
    EXPECT_GE(b.x, level.ground.front().x) << b.message;
    EXPECT_LE(b.x, level.ground.back().x) << b.message;
  }
  // Equality catches both a missed rule and an extra one; for a clean case the set must be empty.
  // The collected messages show what was found when it fails.
  EXPECT_EQ(kinds, GetParam().broken) << all;
}

INSTANTIATE_TEST_SUITE_P(Profiles, Rules, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

std::vector<fs::path> shippedLevels() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels"))
    if (e.path().filename().string().rfind("level_", 0) == 0 && e.path().extension() == ".json")
      out.push_back(e.path());
  // Directory iteration has no fixed order; sorting makes failures appear in level order.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Rules, EveryShippedLevelKeepsThem) {
  const auto files = shippedLevels();
  // Without this an empty or wrong folder would let the loop below pass without checking anything.
  ASSERT_GE(files.size(), 12u);
  const std::string assets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  for (const fs::path& f : files) {
    const LevelData level = readLevelFile(f.string(), rules(), assets);
    std::string all;
    for (const RuleBreak& b : checkLevel(level, rules()))
      all += std::string(ruleName(b.rule)) + ": " + b.message + "\n";
    EXPECT_EQ(all, "") << f.filename();
  }
}

TEST(Rules, TheTableNamesEveryObstacleTemplateAndNothingElse) {
  std::set<std::string> listed;
  for (const ObstacleKind& k : rules().obstacles) listed.insert(k.templ);
  for (const std::string& s : rules().scenery) listed.insert(s);
  // The finish line is neither an obstacle kind nor scenery in the table, so it is added by hand
  // before comparing both ways.
  listed.insert("templates/obstacles/finish_line.json");
  std::set<std::string> onDisk;
  for (const auto& e : fs::directory_iterator(fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "templates" / "obstacles"))
    if (e.path().extension() == ".json") onDisk.insert("templates/obstacles/" + e.path().filename().string());
  EXPECT_EQ(listed, onDisk);
}

TEST(Rules, ABrokenRulesFileIsRefusedByName) {
  const std::string good = R"({"worlds": [{"name": "forest", "maxGap": 6, "maxClimb": 30, "dropFaces": false}],
    "wallAngle": 60, "checkpointRunup": 20, "sight": 45, "obstacles": {}, "scenery": []})";
  // The undamaged text must parse first, or the refusals below would prove nothing.
  EXPECT_NO_THROW(RuleBook::parse(good, "rules.json"));
  // The last edits work on copies of the good text or on plain nesting: replacing the first "30"
  // turns "maxClimb": 30 into "maxClimb": "x", a wrong type inside otherwise valid JSON.
  for (const std::string& bad : {std::string("{"), std::string("[]"), std::string(R"({"worlds": []})"),
                                 std::string(good).replace(good.find("30"), 2, "\"x\""), std::string(200, '[')}) {
    try {
      RuleBook::parse(bad, "rules.json");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const RulesError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("rules.json: ", 0), 0u) << e.what();
    }
  }
}

// The program the level generator runs and the game's own entry: clean files pass, rule
// breaks are listed by rule, unreadable files are named.
class CheckLevelProgram : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CheckLevelProgram, ExitsByWhatItFound) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("check-level-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto save = [&](const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // checker opens it.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  Profile steep = cleanStart(0);
  steep.ramp(34, 2).flat(60);
  const std::string clean = save("clean.json", writeLevel(withEnd(cleanStart(0)), "Level_User", rules()));
  const std::string broken = save("broken.json", writeLevel(withEnd(steep), "Level_User", rules()));
  const std::string hostile = save("hostile.json", "{\"objects\": [");
  auto run = [&](std::vector<std::string> files) {
    // The parameter holds the program and any fixed switch; the files go after it, so both entries
    // face the same checks.
    std::vector<std::string> args = GetParam();
    args.insert(args.end(), files.begin(), files.end());
    return sl::test::run(args, 60);
  };

  auto r = run({clean});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // One broken file is enough for status 1, and the clean one beside it must not be mentioned.
  r = run({clean, broken});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("broken.json: x="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": climb: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("clean.json"), std::string::npos) << r.out;
  // An unreadable file gives 2, not 1, even when a clean file follows it.
  r = run({hostile, clean});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("hostile.json: not JSON"), std::string::npos) << r.err;
  r = run({});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
  // The folder holds only the three level files, so the run fails on the missing rules although
  // the level itself is clean.
  r = run({"--assets", dir.string(), clean});
  EXPECT_EQ(r.exitCode, 2) << "no rules in that folder";
  EXPECT_NE(r.err.find("rules.json: cannot be read"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Entries, CheckLevelProgram,
                         ::testing::Values(std::vector<std::string>{std::string(STUNTLINE_BUILD_DIR) +
                                                                    "/tools/check_level"},
                                           std::vector<std::string>{STUNTLINE_BINARY, "--check-level"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& i) {
                           // A lone program path is the separate tool; the game's entry also
                           // carries its switch, so the size tells them apart.
                           return std::string(i.param.size() == 1 ? "Tool" : "Game");
                         });

}  // namespace
}  // namespace sl::game::levels
